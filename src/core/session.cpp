#include "core/session.h"

#include "core/directories.h"

namespace koeki::core {

std::string Session::dataPathDirectory() const {
    return absoluteDataPath(programDirectory, dataPath);
}

} // namespace koeki::core
