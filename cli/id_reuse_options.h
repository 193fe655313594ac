// --reuse-ids: keeping the ids of an earlier import file, for the conversion and --devices.
#pragma once

#include <CLI/CLI.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "conversion/short_id.h"
#include "plant/id_reuse.h"

namespace zorvan::cli {

/// --reuse-ids PREVIOUS, which the plain conversion and --devices share.
struct IdReuseOptions {
    std::optional<std::string> previousPath;
};

/// Adds --reuse-ids to the help group `group`; the option added.
CLI::Option* DefineIdReuseOptions(CLI::App& app, IdReuseOptions& options, const std::string& group);

/// The identifier reuse of --reuse-ids PREVIOUS for a run of `devicesInRun`
/// devices, new identifiers drawn from `fresh`; prints why on standard error
/// and returns null when PREVIOUS cannot be used.
std::unique_ptr<IdReuse> LoadIdReuse(const std::string& previousPath, std::size_t devicesInRun, IdSource& fresh);

/// Prints on standard error how each device came by its identifiers, one
/// line per device, each followed by the earlier tags it no longer has, if any.
void PrintReuseCounts(const IdReuse& reuse);

}  // namespace zorvan::cli
