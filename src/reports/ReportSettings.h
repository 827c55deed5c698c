#pragma once
// The report settings page's one choice: whether the batch wave-index ranking prints the
// event-button press counts in place of the previous month's wave index.
struct GlobalConfig;

struct ReportSettings {
    bool RankingOptPrint = false;

    // What the page shows: the program-wide flag (the settings file is read at start-up).
    static ReportSettings FromConfig(const GlobalConfig& config);
    // Sets the program-wide flag and writes it to the settings file as "True" or "False";
    // false when the file could not be written (the flag is set all the same).
    bool Save(GlobalConfig& config) const;
};
