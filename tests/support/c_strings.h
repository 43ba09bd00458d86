// Strings as the null-ended array of C strings that exec and posix_spawn take.
#ifndef LUMIVANE_TESTS_SUPPORT_C_STRINGS_H
#define LUMIVANE_TESTS_SUPPORT_C_STRINGS_H

#include <string>
#include <vector>

namespace testing_support {

// Points into `strings`, which must outlive it and stay unchanged; exec writes through none.
inline std::vector<char*> CStrings(const std::vector<std::string>& strings) {
    std::vector<char*> array;
    array.reserve(strings.size() + 1);
    for (const std::string& s : strings)
        array.push_back(const_cast<char*>(s.c_str()));
    array.push_back(nullptr);
    return array;
}

} // namespace testing_support

#endif
