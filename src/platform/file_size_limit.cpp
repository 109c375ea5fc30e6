/*
 * Ignores SIGXFSZ so over-limit writes fail with EFBIG instead.
 */
#include "platform/file_size_limit.h"

#include <csignal>

namespace kelvra {

void FailWritesPastFileSizeLimit() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace kelvra
