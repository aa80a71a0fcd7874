#pragma once
// Errors as the rest of the system sees them: a number, a source and a
// description, raised as a C++ exception and caught by the handler that
// expects it.

#include <QString>
#include <stdexcept>

namespace lh {

class Error : public std::runtime_error {
public:
    Error(long number, QString source, QString description)
        : std::runtime_error(description.toStdString()),
          number_(number), source_(std::move(source)), description_(std::move(description)) {}

    long number() const noexcept { return number_; }
    const QString& source() const noexcept { return source_; }
    const QString& description() const noexcept { return description_; }

    // The runtime's own errors, with the numbers and texts callers branch on.
    static Error invalidProcedureCall(const QString& source = {}) { return {5, source, QStringLiteral("Invalid procedure call or argument")}; }
    static Error overflow(const QString& source = {}) { return {6, source, QStringLiteral("Overflow")}; }
    static Error subscriptOutOfRange(const QString& source = {}) { return {9, source, QStringLiteral("Subscript out of range")}; }
    static Error divisionByZero(const QString& source = {}) { return {11, source, QStringLiteral("Division by zero")}; }
    static Error typeMismatch(const QString& source = {}) { return {13, source, QStringLiteral("Type mismatch")}; }
    static Error fileNotFound(const QString& source = {}) { return {53, source, QStringLiteral("File not found")}; }
    static Error permissionDenied(const QString& source = {}) { return {70, source, QStringLiteral("Permission denied")}; }
    static Error pathNotFound(const QString& source = {}) { return {76, source, QStringLiteral("Path not found")}; }
    static Error invalidUseOfNull(const QString& source = {}) { return {94, source, QStringLiteral("Invalid use of Null")}; }
    static Error objectNotSet(const QString& source = {}) { return {91, source, QStringLiteral("Object variable or With block variable not set")}; }

private:
    long number_;
    QString source_;
    QString description_;
};

} // namespace lh
