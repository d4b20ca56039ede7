// The offline check of a net log (`--net-verify FILE`): its inputs played
// again, every confirmed frame's hash compared with the one the log gives.
//
//     cellduel net log 1          the format
//     side host                   (or joiner)
//     time-limit 60               2..2147483647
//     start-tick 4242             0..4294967295
//     input-delay 2
//     # a line the session logged (a repair ends what can be played offline)
//     frame 0 00 10 0123456789abcdef   frame, both players' inputs, the hash
#pragma once

#include "disk.h"

#include <memory>
#include <string>
#include <string_view>

namespace cellduel {

struct NetVerdict {
    int status = 0;     // 0: every hash agrees; 1: not a log, a bad line or a difference
    std::string report; // for stdout: how many frames agree (status 0)
    std::string error;  // for stderr: what is wrong, with FILE:LINE where it has one
};

// Checks the net log `text`, named `name` in messages, with the pictures on `disk`.
NetVerdict verify_net_log_text(std::string_view text, const std::string& name,
                               std::shared_ptr<const pc::Disk> disk);

// Reads the net log `path` (the one reader's checks) and checks it: the
// verdict's lines on stdout and stderr. Returns the exit status.
int verify_net_log(const std::string& path, std::shared_ptr<const pc::Disk> disk);

} // namespace cellduel
