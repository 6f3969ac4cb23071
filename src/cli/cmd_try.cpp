// findlark-cli try: asks one engine and shows what each step makes of its answer, for
// writing and fixing an engine block. Nothing is written into the data directory.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "cli/commands.h"
#include "cli/terminal.h"
#include "core/engines/engine_table.h"
#include "core/results/html_stuff.h"
#include "core/results/html_text.h"
#include "core/results/meta_merge.h"
#include "core/results/page_extraction.h"
#include "core/run/run_texts.h"
#include "core/run/search_run.h"
#include "core/settings/settings_file.h"
#include "core/text/number.h"
#include "core/text/text.h"

namespace findlark::cli {

namespace {

// Returns the exit status so that a caller can report and leave in one statement.
int TryUsage(const char* what) {
    std::fprintf(stderr, "findlark-cli try: %s\n", what);
    PrintUsage();
    return kExitUsage;
}

// Only the text is converted for the terminal; the label goes out byte for byte, so it should stay
// plain ASCII.
void PrintLine(const char* label, const std::string& cp1252) {
    std::printf("%s%s\n", label, ToTerminal(cp1252).c_str());
}

// A piece of a hit line as a reader sees it, in the terminal's encoding.
std::string Readable(const std::string& html) { return Utf8ToTerminal(HtmlTextToUtf8(Trim(html))); }

// What the selectors of a block found: every result with its link, title and snippet, or
// the expression that found nothing.
void PrintSelection(const ResultSelectors& s, const SelectorOutcome& outcome) {
    // A selector left empty in the block is shown as the default that stands in for it, so the
    // printout names the expression in force.
    auto shown = [](const std::string& given, std::string_view byDefault) {
        return given.empty() ? std::string(byDefault) : given;
    };
    PrintLine("Selectors: r=", s.Results);
    PrintLine("           l=", shown(s.Link, kDefaultLinkSelector));
    PrintLine("           t=", shown(s.Title, kDefaultTitleSelector));
    PrintLine("           s=", shown(s.Snippet, "(none)"));
    // A note does not stop the printout, while an error does: after it there is no result list
    // worth counting.
    if (!outcome.note.empty()) PrintLine("Note: ", outcome.note);
    if (!outcome.error.empty()) {
        PrintLine("Selection failed: ", outcome.error);
        return;
    }
    std::printf("Results: %zu\n", outcome.found);
    for (size_t i = 0; i < outcome.results.size(); ++i) {
        const SelectedResult& r = outcome.results[i];
        std::printf("%3zu. %s\n", i + 1,
                    r.Title.empty() ? "(t= found nothing: the link is the title)"
                                    : Readable(r.Title).c_str());
        std::printf("     %s\n", r.Link.empty() ? "(l= found no http or https link: skipped)"
                                                : Readable(r.Link).c_str());
        // The missing snippet is mentioned only if the block has a snippet selector; without one,
        // nothing was looked for.
        if (!r.Snippet.empty())
            std::printf("     %s\n", Readable(r.Snippet).c_str());
        else if (!s.Snippet.empty())
            std::printf("     (s= found nothing)\n");
    }
}

}  // namespace

int RunTry(const Args& given) {
    std::string dataDir;
    const std::optional<CommandLine> arguments = ReadArguments("try", given, dataDir);
    if (!arguments) return kExitUsage;
    // A reference into `arguments`, which therefore has to live as long as the operands are used.
    const Args& args = arguments->operands;
    if (args.empty()) return TryUsage("which slot?");
    const auto slotNumber = ParseWholeNumber(args.front());
    // The test for a value comes first, since the two range checks dereference it. With a slot in
    // range, engines[slot] below stays within the table.
    if (!slotNumber || *slotNumber < 1 || *slotNumber > kEngineSlots)
        return TryUsage("the slot is a number from 1 to 72");
    const int slot = *slotNumber;
    // Everything behind the slot is search text: "3 red fox" asks slot 3 for "red fox", and "3"
    // alone gives an empty text.
    const std::string text = SearchTextFromTerminal(std::span(args).subspan(1));

    EngineTable engines;
    const EngineLoadResult loaded = LoadEngineDefinitions(engines, dataDir + "ENGINES.CFG");
    // A load message alone does not end the command; it is printed and the slot is still tried
    // unless the file is missing.
    if (!loaded.message.empty()) std::fprintf(stderr, "%s\n", ToTerminal(loaded.message).c_str());
    if (loaded.missing) return kExitUsage;
    const EngineDefinition& engine = engines[slot];
    if (engine.Name.empty()) {
        std::fprintf(stderr, "findlark-cli try: slot %d holds no engine\n", slot);
        return kExitUsage;
    }

    auto store = MakeUserCredentialStore();
    const LoadedSettings settingsFile = LoadSettingsFile(dataDir + kSettingsFileName, *store);
    // The order of these declarations matters. The watchdog is built from a member of http and the
    // settings from a member of the watchdog, and locals are destroyed in reverse, so each object
    // goes before the one it was built from. The settings are adopted before the request starts,
    // because StartRequest takes them.
    T_HTTP http;
    Watchdog watchdog(http.Abort);
    SettingsState settings(watchdog.ActiveTimeout);
    AdoptSettings(settings, settingsFile.Record);
    watchdog.Follow(http);

    std::printf("%d %s: ", slot, EngineTabCaption(slot));
    PrintLine("", engine.Name);
    const std::unique_ptr<FetchWorker> worker = StartRequest(http, engine, settings, text);
    // A GET is sent after a HEAD to the same address, which may send it elsewhere.
    if (!engine.UsePost) PrintLine("HEAD ", http.URL);
    PrintLine(engine.UsePost ? "POST " : "GET ", http.URL);
    if (engine.UsePost)
        PrintLine("     ", engine.PostPrefix + EncodeQueryFor(engine, text) + engine.UrlSuffix);
    // The watchdog ends a transfer that stays silent longer than the configured time-out.
    while (!worker->WaitFor(std::chrono::seconds(1))) {
        // WaitFor returns false after a second without an end, so the watchdog gets about one tick
        // per second while the transfer runs.
        watchdog.tick();
        if (watchdog.TimedOut) {
            // Cancel asks the transfer to stop and Join waits until the worker has ended. Only
            // then is the error code set, so the worker cannot write to http at the same time and
            // ecTimeout is what the check below sees.
            http.Cancel();
            worker->Join();
            http.ErrorCode = ecTimeout;
            break;
        }
    }
    // The time-out path has already joined, so Join has to accept a second call. From here on http
    // is read by this thread alone.
    worker->Join();

    if (http.ErrorCode != ecNone) {
        std::printf(
            "%s\n",
            ToTerminal(FailureLine(http.ErrorCode, engine.Name, http.ConnectFailed)).c_str());
        return 1;
    }
    // The comparison looks at the ending only: a page address that merely puts something in front
    // of http.URL, such as a scheme, does not count as a redirect.
    if (!engine.UsePost && !http.PageAddress().ends_with(http.URL))
        PrintLine("The HEAD answer sent the GET to ", http.PageAddress());
    const std::string& body = http.Content.Bytes();
    PageCharset charset;
    // The decoded text feeds the lines, while the byte count printed below is that of the raw
    // body, so the two need not match after a charset conversion.
    const std::string decoded = DecodePage(body, AnswerFactsOf(engine, http.ContentType), &charset);
    StringList rawLines = RawPageLines(decoded, engine.Name);
    std::printf("Answer: status %d, %zu bytes, %zu lines\n", http.StatusCode, body.size(),
                rawLines.size());
    std::printf("Charset: %s (%s)\n", ToTerminal(charset.Name).c_str(),
                CharsetSourceText(charset.Source));

    const bool strip = settings.Record.Strip;
    std::printf("Cut: start marker \"%s\", end marker \"%s\", top %u, bottom %u, strip %s\n",
                ToTerminal(engine.StartMarker).c_str(), ToTerminal(engine.EndMarker).c_str(),
                static_cast<unsigned>(engine.TopCut), static_cast<unsigned>(engine.BottomCut),
                strip ? "on" : "off");
    std::string base;
    // Handed over by address here but read only after BuildResultPage, so it must stay in scope
    // until the selection is printed.
    SelectorOutcome selected;
    const PageSelection selection = PageSelectionOf(engine, http.PageAddress(), base, &selected);
    // Searches the uncut lines, so it can later tell a missing marker from cut numbers that are
    // too large. With an empty marker it stays false.
    const bool startFound = std::any_of(rawLines.begin(), rawLines.end(), [&](const auto& line) {
        return !engine.StartMarker.empty() && Contains(line, engine.StartMarker);
    });
    const StringList page =
        BuildResultPage(rawLines, strip, engine.Name, engine.BaseHref, engine.StartMarker,
                        engine.EndMarker, engine.TopCut, engine.BottomCut, selection);
    if (selection.Selectors) {
        PrintSelection(*selection.Selectors, selected);
    } else {
        // The page is its frame, the kept lines, "</HTML>".
        const size_t frame = ResultPageFrameLines(engine.BaseHref);
        // With a frame of 5 lines and a page of 12, 6 lines are kept: indexes 5 to 10, with
        // "</HTML>" at 11. The comparison comes before the subtraction because size_t would wrap
        // to a huge count on a page that holds no more than its frame and end.
        const size_t kept = page.size() > frame + 1 ? page.size() - frame - 1 : 0;
        std::printf("Kept lines: %zu\n", kept);
        for (size_t i = frame; i < frame + kept; ++i) PrintLine("  | ", page[i]);
        // An empty page is explained only with stripping on: either the marker was not in the
        // answer, or it was and the cut numbers removed the rest.
        if (kept == 0 && strip) {
            if (!startFound)
                PrintLine("Startmarke nicht gefunden: ", "\"" + engine.StartMarker + "\"");
            else
                std::printf("Die Schnittzahlen (oben %u, unten %u) nehmen alle Zeilen weg\n",
                            static_cast<unsigned>(engine.TopCut),
                            static_cast<unsigned>(engine.BottomCut));
        }
    }

    // Hits are taken from the built page, not from the raw answer, so a wrong cut or selector
    // shows up here as missing hits.
    const StringList hits = PageHits(page, LoadJunkList());
    std::printf("Hits: %zu%s\n", hits.size(),
                slot > kMetaEngineSlots ? " (slots past 36 are not merged)" : "");
    for (size_t i = 0; i < hits.size(); ++i) {
        const HitParts parts = SplitHit(hits[i]);
        // Blanks around the texts stay in the hit lines; shown, they would only blur the columns.
        std::printf("%3zu. %s\n", i + 1, Readable(parts.title).c_str());
        std::printf("     %s\n", Readable(parts.link).c_str());
        if (const std::string d = Readable(parts.description); !d.empty())
            std::printf("     %s\n", d.c_str());
    }
    // No hits is still a success: the status tells only that an answer came.
    return 0;
}

}  // namespace findlark::cli
