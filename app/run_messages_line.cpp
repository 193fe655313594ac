// What a conversion run says, gathered into one line for the window's status lines.
#include "run_messages_line.h"

#include <utility>

namespace zorvan {
namespace {

QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

void RunMessagesLine::Message(std::string_view text) {
    said_ << FromUtf8(text);
    if (!detail_.isEmpty()) said_ << std::exchange(detail_, QString());
}

void RunMessagesLine::FailureDetail(std::string_view text) { detail_ = FromUtf8(text); }

void RunMessagesLine::Add(const QString& text) { said_ << text; }

QString RunMessagesLine::Joined() const { return said_.join(QStringLiteral(" ")); }

}  // namespace zorvan
