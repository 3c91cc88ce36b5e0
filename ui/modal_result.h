// How a modal form was closed: the word every dialog of the program answers
// with.
#pragma once

namespace kestrow {

enum class TModalResult { None = 0, Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

}  // namespace kestrow
