// Counts the tags a conversion writes, for the status lines that say so.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>

#include "conversion/convert_export.h"
#include "json/json_tree.h"

namespace zorvan {

/// Counts the tags of the device records a run built, each after `before`
/// (when not null) has reworked it, and leaves them as that gives them.
class TagCount final : public DeviceTreeStep {
public:
    explicit TagCount(DeviceTreeStep* before) : before_(before) {}

    /// `built` as `before` gives it, its tags counted.
    std::unique_ptr<JsonTree> Apply(std::unique_ptr<JsonTree> built) override {
        if (before_ != nullptr) built = before_->Apply(std::move(built));
        const JsonTree::NodeId list = built->FindMember(built->Root(), "tags");
        if (list == JsonTree::kNone) return built;
        for (auto tag = built->FirstChild(list); tag != JsonTree::kNone; tag = built->NextSibling(tag)) ++tags;
        return built;
    }
    std::size_t tags = 0;

private:
    DeviceTreeStep* before_;
};

}  // namespace zorvan
