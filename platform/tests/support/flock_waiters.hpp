#pragma once
// Test helper: whether some process or thread waits for a flock on a file, for a
// test that holds a lock to stop a change at a known point.

#include <sys/types.h>

#include <fstream>
#include <string>

namespace horavelle_test {

// Whether something waits for a flock on the file with inode `inode`: the
// kernel lists each waiter below the lock it waits for, marked "->".
inline bool someone_waits_for(ino_t inode) {
    std::ifstream locks("/proc/locks");
    const std::string on_inode = ":" + std::to_string(inode) + " ";
    for (std::string line; std::getline(locks, line);) {
        if (line.find("-> FLOCK") != std::string::npos && line.find(on_inode) != std::string::npos) return true;
    }
    return false;
}

}  // namespace horavelle_test
