#pragma once

#include <QString>
#include <optional>
#include <utility>

// A value or the reason there is none, for operations whose failure the caller reports
// (to the log or the console) rather than handles case by case.
template<typename T>
class Result
{
public:
    static Result success(T value) { return Result(std::move(value), {}); }
    static Result failure(QString error) { return Result(std::nullopt, std::move(error)); }

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }

    T &value() & { return *value_; }
    const T &value() const & { return *value_; }
    T &&value() && { return std::move(*value_); }
    T *operator->() { return &*value_; }
    const T *operator->() const { return &*value_; }

    const QString &error() const { return error_; }

private:
    Result(std::optional<T> value, QString error)
        : value_(std::move(value))
        , error_(std::move(error))
    {}

    std::optional<T> value_;
    QString error_;
};
