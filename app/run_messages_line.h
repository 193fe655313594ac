// What a conversion run says, gathered into one line for the window's status lines.
#pragma once

#include <string_view>

#include <QString>
#include <QStringList>

namespace zorvan {

/// Gathers what a conversion run says, in the order it says it, as one line
/// for the window's status lines: each message, with the account of what
/// failed right after the "Error!" it explains, as the command line prints them.
class RunMessagesLine {
public:
    /// A message of the run ("Error!", "No se ha generado ...").
    void Message(std::string_view text);
    /// What failed, told right before the message "Error!".
    void FailureDetail(std::string_view text);
    /// Anything else worth saying, e.g. a failure the run did not catch.
    void Add(const QString& text);
    /// Everything said, separated by blanks.
    QString Joined() const;

private:
    QStringList said_;
    QString detail_;
};

}  // namespace zorvan
