// Which tag record each variable of an export becomes, to go from a finding to its tag.
#include "tag_order.h"

#include "export_document.h"
#include "export_walk.h"

namespace zorvan {

std::vector<std::optional<std::size_t>> TagOfEachVariable(const ExportDocument& document) {
    std::vector<std::optional<std::size_t>> tags;
    simdjson::dom::object root;
    if (document.Root().get_object().get(root)) return tags;
    const RootMembers members = ReadRootMembers(root);
    simdjson::dom::array variables;
    if (!members.hasVariables || members.variables.get_array().get(variables)) return tags;
    tags.reserve(variables.size());
    std::size_t made = 0;
    for (simdjson::dom::element entry : variables) {
        if (ReadVariableEntry(entry).kind == VariableEntryKind::MakesTag) {
            tags.emplace_back(made++);
        } else {
            tags.emplace_back(std::nullopt);
        }
    }
    return tags;
}

}  // namespace zorvan
