#include "core/nvram_helpers.h"

#include <climits>
#include <cstdlib>

// The router's own library supplies these; the agent reaches them only by dynamic linking.
extern "C" {
char* nvram_get(const char* name);
int nvram_set(const char* name, const char* value);
int nvram_commit(void);
}

namespace {

const char* const true_words[] = {"True", "true", "TRUE", "Yes", "yes", "YES", "1"};

// As atoi reads a number, but without its undefined behaviour past the int range.
int leading_int(const std::string& text) {
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

bool nvram_get_value(const std::string& key, std::string& out) {
    const char* value = nvram_get(key.c_str());
    if (value == nullptr) return false;
    out = value;
    return true;
}

int nvram_set_value(const std::string& key, const std::string& value) {
    const int stored = nvram_set(key.c_str(), value.c_str());
    if (stored != 0) return stored;
    return nvram_commit();
}

bool nvram_get_int_value(const std::string& key, int& out) {
    std::string value;
    if (!nvram_get_value(key, value)) return false;
    out = leading_int(value);
    return true;
}

int nvram_get_int_value_def(const std::string& key, int def) {
    int value = def;
    nvram_get_int_value(key, value);
    return value;
}

bool nvram_get_bool_value(const std::string& key) {
    std::string value;
    if (!nvram_get_value(key, value)) return false;
    for (const char* word : true_words) {
        if (value == word) return true;
    }
    return false;
}
