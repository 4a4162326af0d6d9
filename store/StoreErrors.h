#pragma once

#include <stdexcept>

// The three errors the text helpers raise to their callers.
struct OverflowError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct TypeMismatchError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct InvalidArgumentError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
