/*
 * Resets two reading flags of the shared state and fills its two feast tables.
 */
#include "ProgramState.h"

namespace quill {

void InitTables(ProgramState &state)
{
    state.flags.IgnoreSectionCombo = false;
    state.flags.QuietFind = false;
    // Both tables hold nineteen entries, so an index that is valid in one is valid in the other.
    state.feast.FeastNames = {"Splendor",  "Glory",  "Beauty",      "Grandeur", "Light",     "Mercy",     "Words",
                              "Perfection", "Names", "Might",       "Will",     "Knowledge", "Power",     "Speech",
                              "Questions", "Honour", "Sovereignty", "Dominion", "Loftiness"};
    state.feast.FeastDates = {"March 21",     "April 9",    "April 28",   "May 17",      "June 5",
                              "June 24",      "July 13",    "August 1",   "August 20",   "September 8",
                              "September 27", "October 16", "November 4", "November 23", "December 12",
                              "December 31",  "January 19", "February 7", "March 2"};
}

} // namespace quill
