// Composite formatting of "{0}"-style texts, as the string table's texts are written:
// "{index[,alignment][:format]}" with "{{" and "}}" for literal braces. Arguments may be texts,
// characters, booleans ("True"/"False"), integers and floating-point numbers. Formats: "D[n]"
// (integers, at least n digits), "X[n]"/"x[n]" (integers, hexadecimal), "F[n]" (fixed, n decimals,
// default 2), "N[n]" (like F with thousands separators). A malformed text or a missing argument
// logs one warning and gives the format text back unchanged.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

// One argument, converted once at the call.
class StringFormatArg {
public:
    using Value = std::variant<std::string, int64_t, uint64_t, double, float>;

    StringFormatArg(const std::string& value) : m_value(value) {}
    StringFormatArg(std::string_view value) : m_value(std::string(value)) {}
    StringFormatArg(const char* value) : m_value(std::string(value ? value : "")) {}
    StringFormatArg(char value) : m_value(std::string(1, value)) {}
    StringFormatArg(bool value) : m_value(std::string(value ? "True" : "False")) {}
    StringFormatArg(float value) : m_value(value) {}
    StringFormatArg(double value) : m_value(value) {}
    StringFormatArg(long double value) : m_value(static_cast<double>(value)) {}
    template <class T,
              std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>, int> = 0>
    StringFormatArg(T value) {
        if constexpr (std::is_signed_v<T>) m_value = static_cast<int64_t>(value);
        else m_value = static_cast<uint64_t>(value);
    }
    template <class T, std::enable_if_t<std::is_enum_v<T>, int> = 0>
    StringFormatArg(T value) : StringFormatArg(static_cast<std::underlying_type_t<T>>(value)) {}

    const Value& Get() const { return m_value; }

private:
    Value m_value;
};

std::string StringFormatList(std::string_view fmt, std::initializer_list<StringFormatArg> args);

template <class... Args>
std::string StringFormat(std::string_view fmt, const Args&... args) {
    return StringFormatList(fmt, {StringFormatArg(args)...});
}
