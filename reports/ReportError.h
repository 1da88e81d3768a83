#pragma once
#include <QString>

#include <stdexcept>

namespace tkavlo::reports {

// Every failure of the report engine (image that does not load, printer missing or
// refusing the job, file not writable) is a ReportError whose what() is the Portuguese
// message shown to the operator.
class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

} // namespace tkavlo::reports
