// Running one piece of work on a thread of its own with a stack of a chosen size.
#pragma once

#include <cstddef>
#include <functional>

#include "common/result.h"

namespace harnwick {

// Starts a thread whose stack is `stack_bytes`, runs `work` on it and waits for it to end.
// Fails, without running `work`, when the system cannot make such a thread (the error holds the
// system's text). An exception thrown by `work` is carried back and rethrown here.
Status run_on_sized_thread(std::size_t stack_bytes, const std::function<void()>& work);

}  // namespace harnwick
