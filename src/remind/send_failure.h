#pragma once
// Why a reminder did not get through, as a value: the faces word it in their user's language.
#include <string>

namespace sitora::remind {

struct SendFailure {
    enum class Kind {
        kNoAnswer,       // nothing answered within the time limit
        kNotSent,        // the transfer failed: `code` is libcurl's, `detail` its words
        kHttpStatus,     // the service answered `code` outside 2xx
        kServiceError,   // the robot answered 200 with an error of its own: `detail` is its answer
        kNoSessionBus,   // no desktop session to notify (cron without a desktop)
        kNoNotifier,     // no notification service answered: `detail` is the D-Bus error's name
    };
    Kind kind;
    int code = 0;
    std::string detail;  // outside words (libcurl's, the service's), quoted as they came
    int server_reply = 0;  // an SMTP server's last reply code, 0 when none
};

}  // namespace sitora::remind
