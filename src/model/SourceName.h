#pragma once
// Where a read went, as the status bar names it.

#include <cstdint>
#include <string>

#include "model/Settings.h"

namespace model {

// "quorvel-demo (pid 4242)", "pid 4242", or the file's path. processId is the process that the
// read opened (0: none, then the record's id). With more than one process of the name (matches),
// the name says so: "quorvel-demo (pid 4242; 3 processes have this name)".
std::string ReadSourceName(const SourceSetting& source, uint32_t processId, uint32_t matches = 0);

}  // namespace model
