#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/run_context.h"

namespace vozelim::cli {

// The language folder a pack is written to, below the folder given on the command line.
inline constexpr const char* kSvxlinkLanguage = "pt_BR";
// The peak level of every clip, in dBFS, as in SVXLink's own voices.
inline constexpr double kSvxlinkLevel = -6;

// One clip of the voice, as the clip list names it.
struct PackClip {
    std::string name;  // "Context/name", the file being "Context/name.wav"
    bool trim = false;
    // For a clip with no audio of its own: the clip it stands for, relative to its context's
    // folder ("0", "../Default/activating").
    std::optional<std::string> link;
    // The text it is spoken from (none for a link).
    std::string text;
};

// A line of an operator's table that names no clip with audio of its own, or cannot be read.
struct TextProblem {
    int line = 0;
    std::string name;
    std::string reason;
};

// The voice to make: the clip list with our texts, each replaced by the operator's line for
// the same clip when `operator_texts` (a table in the same format) has one. Every line of the
// operator's table that cannot be used is listed in `problems`, in order. Throws
// std::runtime_error when our own data is inconsistent.
std::vector<PackClip> plan_svxlink_pack(std::string_view clip_list, std::string_view texts,
                                        std::optional<std::string_view> operator_texts,
                                        std::vector<TextProblem>& problems);

// The file of the clip a link leads to in the end (following links to links), as a clip
// name; nothing when it leads to no clip with audio of its own.
std::optional<std::string> final_link_target(const std::vector<PackClip>& clips,
                                             const PackClip& link);

// Makes `link_path` stand for the file `target` (relative to the link's folder): a symbolic
// link where links exist, else a copy of `final_path` (the file it leads to in the end).
// Replaces what was there. Returns the reason on failure.
std::optional<std::string> place_clip_link(const std::string& link_path, const std::string& target,
                                           const std::string& final_path);

// Makes the SVXLink voice below --pacote-svxlink: every clip spoken, trimmed or only
// levelled as the clip list says, then the links, then the voice's Tcl file.
class SvxlinkPackMode {
  public:
    explicit SvxlinkPackMode(RunContext& run) : _run(run) {}

    int run();

  private:
    std::vector<PackClip> _plan() const;

    RunContext& _run;
};

}  // namespace vozelim::cli
