#pragma once
// Two kinds of failure travel through the program:
//  - Refusal: the program says no, with its own Japanese message for the user.
//  - Fault:   something broke (a file, the database); the text is technical and goes to the log,
//             the user sees a Japanese message chosen by whoever catches it.
#include <stdexcept>
#include <string>

namespace koeki {

class Refusal : public std::runtime_error {
public:
    explicit Refusal(const std::string& message) : std::runtime_error(message) {}
};

class Fault : public std::runtime_error {
public:
    explicit Fault(const std::string& detail) : std::runtime_error(detail) {}
};

} // namespace koeki
