// The engine's remote interface: every method name and its handler.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "rpc/server.h"

namespace vfs::engine {

class Manager;

// The method table (without "request.cancel", which the server adds), over one transfer
// manager; without one, over a manager of its own that sends no events and keeps no records.
// The table is the one list of method names.
rpc::MethodTable Methods(std::shared_ptr<Manager> transfers = nullptr);
// The method names, sorted in byte order.
std::vector<std::string> MethodNames();

// Each group of methods puts its handlers into the table.
void addConnectionMethods(rpc::MethodTable& t);  // connections.*, rclone.*
void addBrowseMethods(rpc::MethodTable& t);      // list, stat, size, mkdir, delete, rename, link, about, fetch
void addTransferMethods(rpc::MethodTable& t, const std::shared_ptr<Manager>& m);  // transfers.*
void addJobMethods(rpc::MethodTable& t, const std::shared_ptr<Manager>& m);  // jobs.*
void addDiskMethods(rpc::MethodTable& t);        // disk.*
void addStorageAdminMethods(rpc::MethodTable& t);  // bucket.*, object.*, admin.info, keys.*
void addR2Methods(rpc::MethodTable& t);          // r2.*
void addGarageMethods(rpc::MethodTable& t);      // garage.call

}  // namespace vfs::engine
