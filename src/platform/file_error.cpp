#include "platform/file_error.hpp"

#include <cstring>

namespace talvorn::platform {

std::string FileError::describe() const {
    std::string text = "cannot " + operation + " " + path;
    if (error_number != 0) {
        text += ": ";
        text += std::strerror(error_number);
    }
    return text;
}

}  // namespace talvorn::platform
