// The terminal side of jobs: the list, a job's plan, a run now, and the scheduler that the
// systemd user timer starts.
#pragma once

#include <string>

#include "base/result.h"
#include "store/jobs.h"

namespace vfs::cli {

// The first job (in the order of the list) whose id is arg, or whose name is arg without regard
// to case; "no job \"<arg>\"" otherwise.
Result<store::Job> findJob(const std::string& arg);

Status jobsCommand(bool json);
Status jobsPlanCommand(const std::string& arg, bool json);
Status jobsRunCommand(const std::string& arg, bool json);
// Starts every due job (three at a time), waits for them in start order and writes one line per
// run to stderr. Fails only when the jobs can't be read or on an interrupt.
Status schedulerCommand();

}  // namespace vfs::cli
