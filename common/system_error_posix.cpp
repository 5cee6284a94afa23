// System errors on POSIX systems: errno, described by strerror.
#include <cerrno>
#include <cstring>

#include "common/system_error.h"

namespace common {

SystemError LastSystemError() { return {static_cast<unsigned long>(errno)}; }

std::string DescribeSystemError(SystemError error) {
    return std::strerror(static_cast<int>(error.code));
}

}  // namespace common
