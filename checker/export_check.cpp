// Checking an export as --check does: every error and warning, without converting it.
#include "export_check.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>

#include "conversion/export_document.h"
#include "conversion/export_walk.h"
#include "conversion/field_rules.h"
#include "import_check.h"
#include "json/json_text.h"
#include "json/json_tree.h"
#include "nearest_name.h"
#include "register_index.h"
#include "scada/import_reader.h"
#include "scada/register_occupancy.h"
#include "scada/scada_tag.h"
#include "scada/scada_value.h"

namespace zorvan {
namespace {

using simdjson::dom::element;

// Place given to findings about the document as a whole rather than about one variable.
constexpr std::string_view kExportPlace = "export";
// Added to the end of every ExportError message. Load failures in CheckExport and the slave
// warnings do not carry it.
constexpr std::string_view kNoFile = ", so no file would be written";

// Text only for a JSON string: a number or any other kind gives nullopt, even though it has a text
// form.
std::optional<std::string> StringValue(const FieldValue& value) {
    if (!value.isString) return std::nullopt;
    return std::string(value.text);
}

/// The text a member's rule looks at: its string value, or for
/// "valueConverters" the first converter.
std::optional<std::string> RuleText(const RecognisedMember& member) {
    const FieldValue value = ReadFieldValue(member.value);
    if (member.key != RecognisedKey::ValueConverters) return StringValue(value);
    simdjson::dom::array converters;
    // A converter text is shown only for an array that is non-empty and whose first element is a
    // string. Otherwise Shown falls back to the JSON kind name.
    if (member.value.get_array().get(converters) || !value.isNonEmptyArray) return std::nullopt;
    if (!(*converters.begin()).is_string()) return std::nullopt;
    return std::string(value.firstElementText);
}

/// A member as the findings show it: its name, then the text its rule looks
/// at, or its JSON kind when that is no text (`modbusAddress "9"`, `dataType (a JSON number)`).
std::string Shown(const RecognisedMember& member) {
    std::string shown(KeyName(member.key));
    if (const auto text = RuleText(member)) return shown + " " + JsonString(*text);
    return shown + " (a JSON " + std::string(ReadFieldValue(member.value).kindName) + ")";
}

/// What is wrong with a tag's address as a Modbus register number; empty when nothing.
std::string_view AddressProblem(std::string_view addressText) {
    switch (ReadRegisterAddress(addressText).form) {
        case RegisterAddress::Form::Register: return {};
        case RegisterAddress::Form::OutOfRange: return "outside 1 to 65536";
        case RegisterAddress::Form::NotWhole: break;
    }
    // Reached for NotWhole, and for any form the switch does not name.
    return "not a whole number";
}

/// The problem of kind `problem` among `problems`, or null.
const UnreadableTag* Found(const std::vector<UnreadableTag>& problems, TagProblem problem) {
    // Returns the first problem of that kind. The pointer points into `problems` and is valid only
    // while that vector lives.
    for (const auto& found : problems) {
        if (found.problem == problem) return &found;
    }
    return nullptr;
}

/// The tag record a conversion builds, in the SCADA's terms.
ScadaTag ScadaTagOf(const JsonTree& tag) {
    // Each field is nullopt when the scratch tag has no string member of that name. The id and
    // options stay empty because the checks here do not use them.
    const auto field = [&](std::string_view name) { return StringMemberValue(tag, tag.Root(), name); };
    return {"", {field("name"), field("address"), field("memaddress")}, field("type"), {}};
}

/// Checks the variables of one export, one at a time, into `report`.
class ExportChecker {
public:
    // The separators and the report are held by reference and must outlive the checker. Findings
    // are appended to `report` as they are found.
    ExportChecker(const Separators& separators, CheckReport& report, std::stop_token stop)
        : separators_(separators), report_(report), stop_(std::move(stop)) {}

    void CheckRoot(element root) {
        simdjson::dom::object object;
        // The "no elements" message applies only to a root that is an array with nothing in it.
        // Every other non-object root gets the second message.
        if (root.get_object().get(object)) {
            simdjson::dom::array array;
            const bool empty = !root.get_array().get(array) && array.begin() == array.end();
            ExportError(
                "", empty ? "the root holds no elements" : "the root is an array, not an object with \"variables\"");
            return;
        }
        // An empty object is reported on its own, before the root's members are read.
        if (object.begin() == object.end()) {
            ExportError("", "the root holds no members");
            return;
        }
        const RootMembers members = ReadRootMembers(object);
        // The slave is checked before the variables, so its warning comes first among the
        // findings. It is never an error, because a default slave id is used instead.
        CheckSlave(members);
        if (!members.hasVariables) {
            ExportError("variables", "the root has no \"variables\" member");
        } else {
            CheckVariables(members.variables);
        }
    }

private:
    void ExportError(std::string member, std::string_view problem) {
        Add({FindingSeverity::Error, std::string(kExportPlace), std::nullopt, std::nullopt, std::move(member),
             std::nullopt, std::string(problem) + std::string(kNoFile)});
    }

    void Add(CheckFinding finding) { report_.findings.push_back(std::move(finding)); }

    void CheckSlave(const RootMembers& members) {
        constexpr std::string_view kDefaultSlave = "; the device gets slave id \"1\"";
        std::string problem;
        std::optional<std::string> value;
        // There are three cases: missing, a non-string (reported with no value), and a string that
        // is ignored because it follows "variables". Only the last carries the slave's text.
        if (!members.hasSlave) {
            problem = "modbusSlave is missing";
        } else {
            const FieldValue slave = ReadFieldValue(members.slave);
            value = StringValue(slave);
            if (!slave.isString) {
                problem = "modbusSlave is a JSON " + std::string(slave.kindName) + ", not a string";
            } else if (members.SlaveIgnored()) {
                problem = "modbusSlave " + JsonString(slave.text) + " comes after \"variables\" and is ignored";
            }
        }
        if (problem.empty()) return;
        Add({FindingSeverity::Warning, std::string(kExportPlace), std::nullopt, std::nullopt, "modbusSlave",
             std::move(value), problem + std::string(kDefaultSlave)});
    }

    void CheckVariables(element variables) {
        simdjson::dom::array entries;
        // A "variables" member that is not an array gives one error and no variable findings.
        if (variables.get_array().get(entries)) {
            ExportError("variables", "\"variables\" is a JSON " + std::string(ReadFieldValue(variables).kindName) +
                                         ", not an array");
            return;
        }
        // Stop is checked before each entry. On a stop the method returns without the empty or
        // no-tag errors, leaving the findings made so far. report_.variables is raised after
        // CheckEntry, so it gives each entry its 0-based position.
        for (element entry : entries) {
            if (stop_.stop_requested()) return;
            CheckEntry(entry, report_.variables);
            ++report_.variables;
        }
        // Zero entries means "empty". Entries that all failed to make a tag give the second error.
        // For example, [1, {}] gives two warnings and then "no variable object holds a recognised
        // key".
        if (report_.variables == 0) {
            ExportError("variables", "\"variables\" is empty");
        } else if (tagsMade_ == 0) {
            ExportError("variables", "no variable object holds a recognised key");
        }
    }

    void CheckEntry(element entry, std::size_t position) {
        const std::string place = "variables[" + std::to_string(position) + "]";
        const VariableEntry variable = ReadVariableEntry(entry);
        switch (variable.kind) {
            // Entries that make no tag get a warning with no variable text and are not counted in
            // tagsMade_.
            case VariableEntryKind::NotAnObject:
                VariableWarning(place, position, {},
                                "is a JSON " + std::string(ReadFieldValue(entry).kindName) +
                                    ", not a variable object; it is skipped");
                return;
            case VariableEntryKind::EmptyObject:
            case VariableEntryKind::NoRecognisedKey:
                VariableWarning(place, position, {}, "holds no recognised key, so it makes no tag");
                return;
            case VariableEntryKind::MakesTag: break;
        }
        ++tagsMade_;
        CheckTag(variable.members, position);
    }

    /// Context of the variable being checked, for its findings.
    struct Variable {
        // Label of the variable's place in the findings, from VariableLabel.
        std::string place;
        std::size_t position = 0;
        // The text of its "variable" member when that is a JSON string, shown with each finding.
        std::optional<std::string> text;
    };

    // With a null member, the finding concerns the variable as a whole. Otherwise it names the
    // member and the text its rule looks at, which is nullopt when that is not text.
    void Report(FindingSeverity severity, const Variable& variable, const RecognisedMember* member,
                std::string message) {
        CheckFinding finding{severity, variable.place, variable.position, variable.text, {}, {}, std::move(message)};
        if (member != nullptr) {
            finding.member = std::string(KeyName(member->key));
            finding.value = RuleText(*member);
        }
        Add(std::move(finding));
    }

    // Used only for entries that make no tag, so no variable text is attached.
    void VariableWarning(const std::string& place, std::size_t position, const RecognisedMember* member,
                         std::string message) {
        Report(FindingSeverity::Warning, {place, position, std::nullopt}, member, std::move(message));
    }

    /// Applies every recognised member's rule to a scratch tag record, going
    /// on past failing members, then looks at the fields the tag ended up with.
    void CheckTag(const RecognisedMemberList& members, std::size_t position) {
        // If several "variable" members exist, the last string one gives the text. A later
        // non-string one resets it to nullopt.
        Variable variable{VariableLabel(position, members), position, std::nullopt};
        for (const auto& member : members) {
            if (member.key == RecognisedKey::Variable) variable.text = StringValue(ReadFieldValue(member.value));
        }
        JsonTree tag;
        const RecognisedMember* typeSource = nullptr;
        const RecognisedMember* registerType = nullptr;
        const RecognisedMember* address = nullptr;
        const RecognisedMember* name = nullptr;
        for (const auto& member : members) {
            const FieldValue value = ReadFieldValue(member.value);
            // Snapshot of the type before each rule runs. A member becomes typeSource only if its
            // rule changed "type", and the last one to change it wins.
            const auto typeBefore = StringMemberValue(tag, tag.Root(), "type");
            try {
                ApplyFieldRule(tag, tag.Root(), member.key, value, separators_);
            } catch (const MappingFailure& failure) {
                Report(FindingSeverity::Error, variable, &member, failure.what());
            }
            if (StringMemberValue(tag, tag.Root(), "type") != typeBefore) typeSource = &member;
            // For each of these keys, the last member with that key is the one the later checks
            // point at.
            if (member.key == RecognisedKey::ModbusRegType) registerType = &member;
            if (member.key == RecognisedKey::ModbusAddress) address = &member;
            if (member.key == RecognisedKey::Variable) name = &member;
        }
        // The checks run in this fixed order, which is the order of each variable's findings. The
        // shared-name, shared-register and register checks compare this tag with earlier
        // variables, so variable order matters.
        const ScadaTag scadaTag = ScadaTagOf(tag);
        const std::vector<UnreadableTag> problems = TagProblems(scadaTag);
        CheckType(scadaTag, problems, variable, typeSource);
        CheckRegisterType(variable, registerType);
        CheckAddress(scadaTag, problems, variable, address);
        CheckSharedName(tag, variable, name);
        CheckSharedRegister(tag, variable, address);
        CheckTypeSuitsRegisterKind(scadaTag, problems, variable, typeSource);
        CheckRegisters(scadaTag, variable, address);
    }

    void CheckType(const ScadaTag& tag, const std::vector<UnreadableTag>& problems, const Variable& variable,
                   const RecognisedMember* source) {
        // Without a type, no other type finding is given for this variable.
        if (!tag.type) {
            Report(FindingSeverity::Warning, variable, nullptr, "has no dataType, so its tag gets no type");
            return;
        }
        if (!Found(problems, TagProblem::UnknownType)) return;
        const std::string& type = *tag.type;
        std::string message = Shown(*source) + " gives type " + JsonString(type) + ", not a SCADA Modbus type";
        // A nearest known type is suggested only for a non-empty type.
        if (!type.empty()) message += "; nearest: " + std::string(NearestName(type, ScadaModbusTypes())) + "?";
        Report(FindingSeverity::Warning, variable, source, std::move(message));
    }

    void CheckRegisterType(const Variable& variable, const RecognisedMember* member) {
        if (member == nullptr) {
            Report(FindingSeverity::Warning, variable, nullptr, "has no modbusRegType, so its tag gets no memaddress");
            return;
        }
        const FieldValue value = ReadFieldValue(member->value);
        // A text RegisterPrefix accepts gives the tag a memaddress, so there is nothing to report.
        if (RegisterPrefix(value.text)) return;
        std::string message = Shown(*member) + " is not a register type, so its tag gets no memaddress";
        if (!value.text.empty()) message += "; nearest: " + std::string(NearestName(value.text, RegisterTypes())) + "?";
        Report(FindingSeverity::Warning, variable, member, std::move(message));
    }

    void CheckAddress(const ScadaTag& tag, const std::vector<UnreadableTag>& problems, const Variable& variable,
                      const RecognisedMember* member) {
        if (member == nullptr) {
            Report(FindingSeverity::Warning, variable, nullptr, "has no modbusAddress, so its tag gets no address");
            return;
        }
        const auto& address = tag.identity.address;
        if (!address) return;  // the rule failed, which is an error already
        // An address the rule produced is reported only when TagProblems judged it bad;
        // AddressProblem then says how.
        if (!Found(problems, TagProblem::BadAddress)) return;
        Report(
            FindingSeverity::Warning, variable, member,
            Shown(*member) + " gives address " + JsonString(*address) + ", " + std::string(AddressProblem(*address)));
    }

    void CheckSharedName(const JsonTree& tag, const Variable& variable, const RecognisedMember* nameMember) {
        const auto name = StringMemberValue(tag, tag.Root(), "name");
        if (!name) return;
        // `first` is the place of the earlier variable that gave the same name. A tag without a
        // name is never compared.
        if (const auto first = shared_.NameUsedBy(*name, variable.place)) {
            Report(FindingSeverity::Warning, variable, nameMember,
                   Shown(*nameMember) + " gives name " + JsonString(*name) + ", as does " + *first);
        }
    }

    void CheckSharedRegister(const JsonTree& tag, const Variable& variable, const RecognisedMember* addressMember) {
        const auto address = StringMemberValue(tag, tag.Root(), "address");
        const auto memaddress = StringMemberValue(tag, tag.Root(), "memaddress");
        // A register is identified by memaddress and address together, so both must be present.
        if (!address || !memaddress) return;
        if (const auto first = shared_.RegisterUsedBy(*memaddress, *address, variable.place)) {
            Report(FindingSeverity::Warning, variable, addressMember,
                   Shown(*addressMember) + " gives address " + JsonString(*address) + " in memaddress " +
                       JsonString(*memaddress) + ", as does " + *first + "; " + std::string(SharedRegisterRule()));
        }
    }

    /// Coils and discrete inputs hold one bit, which only a Bool tag reads;
    /// a Bool tag on a 16-bit register shows one bit of it, which is as
    /// likely a mistake.
    void CheckTypeSuitsRegisterKind(const ScadaTag& tag, const std::vector<UnreadableTag>& problems,
                                    const Variable& variable, const RecognisedMember* typeSource) {
        const UnreadableTag* bitNeedsBool = Found(problems, TagProblem::BitNeedsBool);
        // Nothing to report unless a bit register holds a non-Bool type or a Bool tag reads one
        // bit of a register.
        if (bitNeedsBool == nullptr && !ReadsBitOfRegister(tag)) return;
        // Both rules need a known kind and type.
        const RegisterKind kind = *RegisterKindOf(*tag.identity.memaddress);
        const std::string lead = "type " + JsonString(*tag.type) + " on " + KindWithArticle(kind) + ": ";
        Report(FindingSeverity::Warning, variable, typeSource,
               lead + (bitNeedsBool != nullptr ? bitNeedsBool->reason : std::string(BoolOnRegisterRule())));
    }

    /// The registers the tag reads as the probe and the SCADA read them:
    /// whether they fit below the last register, and which earlier tags
    /// read part of them. A tag that reads no register at all has a finding
    /// of its own already.
    void CheckRegisters(const ScadaTag& tag, const Variable& variable, const RecognisedMember* addressMember) {
        // A readable tag gives its span. Of the unreadable ones, only PastLastRegister carries on,
        // with the span it would need, so it is still compared for overlaps. Every other problem
        // was reported by an earlier check.
        const auto resolved = Resolve(tag);
        std::optional<RegisterSpan> span;
        if (const auto* readable = std::get_if<RegisterSpan>(&resolved)) span = *readable;
        if (const auto* unreadable = std::get_if<UnreadableTag>(&resolved)) {
            if (unreadable->problem != TagProblem::PastLastRegister) return;
            span = unreadable->span;
            Report(FindingSeverity::Warning, variable, addressMember,
                   "type " + JsonString(tag.type.value_or("")) + " at address " +
                       JsonString(tag.identity.address.value_or("")) + " needs registers " +
                       std::to_string(span->first) + " to " + std::to_string(span->Last()) + ", beyond 65536");
        }
        // Each earlier tag whose registers overlap this span gives a finding of its own.
        for (const auto& earlier : occupancy_.OverlapsOf(*span, variable.place)) {
            Report(FindingSeverity::Warning, variable, addressMember,
                   "type " + JsonString(tag.type.value_or("")) + " reads " + SpanLabel(*span) + ", which overlaps " +
                       earlier.place + " at " + SpanLabel(earlier.span));
        }
    }

    const Separators& separators_;
    CheckReport& report_;
    std::stop_token stop_;
    // Names and registers seen so far, each with the place of its first variable.
    RegisterIndex shared_;
    // Spans read by earlier tags, for the overlap check.
    RegisterOccupancy occupancy_;
    // Counts entries that made a tag; zero after a full pass gives the "no recognised key" error.
    std::size_t tagsMade_ = 0;
};

}  // namespace

CheckReport CheckDocument(const ExportDocument& document, const Separators& separators, std::stop_token stop) {
    try {
        // A root that reads as an import file goes to the import checks instead of the export
        // checks. A malformed import file becomes one error with importFile set.
        if (auto devices = ImportFileDevicesOfRoot(document.Root())) return CheckImportDevices(*devices, stop);
    } catch (const ImportFileError& failure) {
        CheckReport report;
        report.importFile = true;
        report.findings.push_back(
            {FindingSeverity::Error, "import file", std::nullopt, std::nullopt, {}, std::nullopt, failure.what()});
        return report;
    }
    CheckReport report;
    // The stop token moves into the checker, and the report is filled in place.
    ExportChecker(separators, report, std::move(stop)).CheckRoot(document.Root());
    return report;
}

CheckReport CheckExport(const std::string& exportPath, const Separators& separators) {
    std::unique_ptr<ExportDocument> document;
    // Any exception while loading the file becomes a single error at "export", with no variables
    // checked.
    try {
        document = std::make_unique<ExportDocument>(exportPath);
    } catch (const std::exception& failure) {
        CheckReport report;
        report.findings.push_back({FindingSeverity::Error,
                                   std::string(kExportPlace),
                                   std::nullopt,
                                   std::nullopt,
                                   {},
                                   std::nullopt,
                                   failure.what()});
        return report;
    }
    return CheckDocument(*document, separators);
}

}  // namespace zorvan
