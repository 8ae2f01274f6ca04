// The job methods and the events that tell a job or the list of jobs changed.
#pragma once

#include <QList>

#include "Client/Api/Api.h"
#include "Records/Job.h"
#include "Records/Transfer.h"

namespace vfsapp::api::jobs {

inline CallHandle list(Engine& engine, QObject* context, Done<QList<Job>> done) {
  return engine.call<QList<Job>>(QStringLiteral("jobs.list"), Empty{}, context, std::move(done));
}

// Saves a new or changed job; answers it as saved.
inline CallHandle save(Engine& engine, const Job& job, QObject* context, Done<Job> done) {
  return engine.call<Job>(QStringLiteral("jobs.save"), job, context, std::move(done));
}

inline CallHandle remove(Engine& engine, const IDParam& params, QObject* context, Done<OK> done) {
  return engine.call<OK>(QStringLiteral("jobs.delete"), params, context, std::move(done));
}

// The job's runs, newest first.
inline CallHandle history(Engine& engine, const IDParam& params, QObject* context,
                          Done<std::optional<QList<Run>>> done) {
  return engine.call<std::optional<QList<Run>>>(QStringLiteral("jobs.history"), params, context,
                                                std::move(done));
}

// What a run of the job (saved or not) would change, without changing it.
inline CallHandle plan(Engine& engine, const Job& job, QObject* context,
                       Done<std::optional<Plan>> done) {
  return engine.call<std::optional<Plan>>(QStringLiteral("jobs.plan"), job, context,
                                          std::move(done));
}

// Runs the saved job now; answers its transfer.
inline CallHandle run(Engine& engine, const IDParam& params, QObject* context,
                      Done<Transfer> done) {
  return engine.call<Transfer>(QStringLiteral("jobs.run"), params, context, std::move(done));
}

// Every "job" event (a job's runs changed) and "jobs" event (the saved jobs changed on disk)
// while `context` lives. Their data isn't read.
inline void onJobsChanged(Engine& engine, QObject* context, std::function<void()> handler) {
  for (const QString& name : {QStringLiteral("job"), QStringLiteral("jobs")})
    engine.subscribe(name, context, [handler](const Json*) { handler(); });
}

}  // namespace vfsapp::api::jobs
