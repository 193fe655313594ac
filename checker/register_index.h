// The names and registers of an export's tags so far, to warn when two tags share one.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>

namespace zorvan {

/// The names and registers of the tags an export makes so far, to tell
/// when two of them share one.
class RegisterIndex {
public:
    /// The place of the first tag with `name`, or nullopt; remembers this one.
    std::optional<std::string> NameUsedBy(const std::string& name, const std::string& place) {
        return FirstUser(names_, name, place);
    }
    /// The place of the first tag at `address` of `memaddress` (both as the
    /// tag record holds them), or nullopt; remembers this one.
    std::optional<std::string> RegisterUsedBy(const std::string& memaddress, const std::string& address,
                                              const std::string& place) {
        // The NUL keeps "40"+"0001" apart from "400"+"001".
        return FirstUser(registers_, memaddress + '\0' + address, place);
    }

private:
    static std::optional<std::string> FirstUser(std::unordered_map<std::string, std::string>& users,
                                                const std::string& key, const std::string& place) {
        const auto [found, added] = users.try_emplace(key, place);
        if (added) return std::nullopt;
        return found->second;
    }

    std::unordered_map<std::string, std::string> names_;
    std::unordered_map<std::string, std::string> registers_;
};

}  // namespace zorvan
