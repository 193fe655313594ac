// Keeping the ids of an earlier import, so that the SCADA's screens stay bound after a re-import.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "conversion/convert_export.h"
#include "conversion/short_id.h"
#include "json/json_tree.h"
#include "previous_import.h"
#include "record_carry_over.h"
#include "scada/scada_tag.h"

namespace zorvan {

/// A tag of the earlier device whose id the new file no longer holds: the
/// SCADA's screens bound to it stop updating.
struct GoneTag {
    std::string id;
    std::optional<std::string> name;
};

/// How one device of a run came by its identifiers.
struct ReuseCount {
    std::string deviceName;
    bool deviceReused = false;
    std::size_t tagsReused = 0;
    std::size_t tagsNew = 0;
    /// The tags of the earlier device whose id it took, in that file's order,
    /// whose ids no tag of the new file took.
    std::vector<GoneTag> tagsGone;
    /// What the device's record kept of its earlier record, when it took an earlier device's id.
    CarriedSettings settings;
};

/// Gives built device trees the identifiers of an earlier import. A device
/// takes the id of the first unclaimed previous device with the same "name",
/// or, when the run and the earlier import each hold a single device, of
/// that device. Each of its tags takes the id of a previous tag of that
/// device with the same name, address and memaddress; failing that, the id
/// of the only previous tag with the same name; otherwise it keeps its fresh
/// id. No id is handed out twice in a run, and a fresh id that happens to
/// equal an earlier import's id is drawn again. A device that takes an
/// earlier device's id is laid over that device's record (CarryOver), so
/// that importing it keeps every setting made in the SCADA.
class IdReuse final : public DeviceTreeStep {
public:
    /// `devicesInRun` is how many devices the run will pass through Apply;
    /// `fresh` supplies identifiers drawn again.
    IdReuse(PreviousImport previous, std::size_t devicesInRun, IdSource& fresh);

    std::unique_ptr<JsonTree> Apply(std::unique_ptr<JsonTree> built) override;

    /// One entry per device passed through Apply, in order.
    const std::vector<ReuseCount>& Counts() const { return counts_; }

    /// The devices of the earlier import that no device passed through
    /// Apply took the id of, in that file's order, as GoneTag names a record.
    std::vector<GoneTag> DevicesNotInRun() const;

private:
    /// The previous device whose id the device named `name` takes, claimed now, or null.
    const ScadaDevice* MatchDevice(std::string_view name);
    /// `id`, or a fresh id with `prefix` when `id` is taken; handed out now.
    std::string Unclaimed(std::string id, std::string_view prefix);
    /// The device's id: `previous`'s when it matched, else its own unless taken.
    std::string DeviceId(const JsonTree& tree, const ScadaDevice* previous, ReuseCount& count);
    /// For each tag identity, the id of the previous tag it takes, if any.
    std::vector<std::optional<std::string>> ClaimPreviousTagIds(const ScadaDevice& previous,
                                                                const std::vector<TagIdentity>& identities);
    /// Every tag's id: the claimed one, or its built id unless that is taken.
    std::vector<std::string> WithFreshIds(std::vector<std::optional<std::string>> claimed,
                                          const std::vector<std::string>& builtIds, ReuseCount& count);
    /// Notes in `count` the tags of `previous` whose ids were not handed out.
    void NoteGoneTags(const ScadaDevice& previous, ReuseCount& count) const;

    std::vector<ScadaDevice> previous_;
    std::vector<std::unique_ptr<JsonTree>> records_;  // previous_'s records as the file holds them
    std::size_t devicesInRun_;
    IdSource& fresh_;
    std::vector<bool> deviceClaimed_;
    std::unordered_set<std::string> previousIds_;  // every id of the earlier import
    std::unordered_set<std::string> handedOut_;    // every id this run has given
    std::vector<ReuseCount> counts_;
};

/// The IdReuse of the earlier import file at `previousPath`, as
/// --reuse-ids and the window's "Keep ids from" load it, for a run of
/// `devicesInRun` devices drawing new ids from `fresh`. Throws
/// PreviousImportError when the file cannot be read or is no import file.
std::unique_ptr<IdReuse> IdReuseFromFile(const std::string& previousPath, std::size_t devicesInRun, IdSource& fresh);

}  // namespace zorvan
