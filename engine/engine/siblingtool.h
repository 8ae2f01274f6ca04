// Runs a sibling application's command-line tool: arguments as a list (never through a shell),
// optional standard input, both outputs collected, its process group killed when the context is
// cancelled or the time limit passes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/result.h"

namespace vfs::engine {

struct ToolRun {
    std::string out, err;
    int exitStatus = -1;  // -1 when a signal ended the tool
    // Empty when the tool exited with status 0; else "exit status <n>" or "signal: <name>".
    std::string failure;
    bool ok() const { return failure.empty(); }
};

// Errors: the tool can't be started ("<path>: <reason>"), the time limit ("<path> gave no answer
// within <n> seconds"), or the cancellation. A limit of zero means none.
Result<ToolRun> runTool(const Context& ctx, const std::string& path, const std::vector<std::string>& args,
                        const std::string& input = "", std::chrono::milliseconds limit = std::chrono::milliseconds(0));

// The first of the paths that exists, is no folder and has an execute bit; else `name` found on
// PATH; else "".
std::string findTool(const std::vector<std::string>& candidates, const std::string& name);

// A context of its own, independent of any request, cancelled once the limit has passed.
class TimedContext {
public:
    explicit TimedContext(std::chrono::milliseconds limit);
    ~TimedContext();
    TimedContext(const TimedContext&) = delete;
    TimedContext& operator=(const TimedContext&) = delete;
    const Context& ctx() const { return ctx_; }
    // Whether the limit passed (the context was cancelled by it).
    bool expired() const;

private:
    Context ctx_;
    mutable std::mutex mu_;
    std::condition_variable cv_;
    bool done_ = false, expired_ = false;
    std::thread timer_;
};

}  // namespace vfs::engine
