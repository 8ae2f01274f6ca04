/*
 * Builds the template job, leaving all but mode and source at defaults.
 */
#include "Records/Job.h"

#include <QDir>

namespace vfsapp {

Job Job::blank() {
  Job job;
  job.mode = QStringLiteral("copy");
  job.source = {QStringLiteral("local"), QDir::homePath()};
  return job;
}

}  // namespace vfsapp
