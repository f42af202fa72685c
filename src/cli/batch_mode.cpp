/*
 * Drives a batch run. It parses the batch file, then either prints what the voice would get for
 * each usable line, or starts the run, chooses the voice and feeds the lines through run_pipeline.
 * Each BatchItem is built only when its index is about to be sent. An interruption is reported
 * before it is rethrown.
 */
#include "cli/batch_mode.h"

#include <cstdio>
#include <string>

namespace vozelim::cli {

BatchItem BatchMode::_item(const BatchLine& line, const std::string& root) const {
    BatchItem item{line.number, line.path, _run.spoken(line.text), {}, line.error};
    std::string reason;
    // A line the parser already refused skips the path check, and its targets stay empty.
    if (item.refusal)
        return item;
    if (const auto target = contain_batch_path(root, line.path, reason))
        item.targets = _run.targets(target->folder, target->name);
    else
        item.refusal = reason;
    return item;
}

// One line of what the voice would get per line of the batch; the lines that cannot be
// used are named on standard error, as a batch run names them.
int BatchMode::_show(const std::vector<BatchLine>& lines) const {
    const Console& console = _run.console();
    bool refused = false;
    for (const BatchLine& line : lines) {
        if (line.error) {
            _run.say(batch_refusal_text(line.number, line.path, *line.error));
            refused = true;
            continue;
        }
        std::fprintf(console.out, "%s\n", _run.as_voice_gets(_run.spoken(line.text)).c_str());
    }
    std::fflush(console.out);
    // Returns 1 when any line was refused, even though the other lines were still shown.
    return refused ? 1 : 0;
}

int BatchMode::run() {
    const std::string& batch_file = *_run.options().batch_file;
    const auto lines = parse_batch(_run.read_text(batch_file));
    if (lines.empty())
        throw UsageError("o lote " + batch_file + " não tem nenhuma linha");
    if (_run.options().show_text)
        return _show(lines);
    const Console& console = _run.console();
    BatchReport report(console.err, console.err_is_terminal, static_cast<int>(lines.size()),
                       _run.options().provider);
    BatchSummary summary;
    try {
        _run.start();
        _run.choose_voice();
        // The root is read once, before any item is built, and is shared by every item.
        const std::string root = _run.folder();
        summary = _run.run_pipeline(
            lines.size(), [&](std::size_t index) { return _item(lines[index], root); }, report);
    } catch (const Interrupted&) {
        report.interrupted();
        throw;
    }
    report.finish(summary);
    // Refused lines count as failures here, since the pipeline reports them as failed.
    return summary.failed == 0 ? 0 : 1;
}

}  // namespace vozelim::cli
