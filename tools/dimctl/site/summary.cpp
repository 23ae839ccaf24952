/*
 * Tallies a site's controllers by state and words the closing lines of the site verbs, passing the
 * counts as text in the order of each template's numbered places.
 */
#include "tools/dimctl/site/summary.h"

#include "tools/dimctl/site/report.h"
#include "tools/dimctl/site/texts.h"

namespace dimctl {

using texts::Fill;

StateCounts CountStates(const Site& site, const std::vector<ControllerRun>& runs) {
  StateCounts counts;
  // Run i belongs to controller i; stopping at the shorter list keeps both subscripts in range,
  // and whatever has no partner goes uncounted.
  for (size_t i = 0; i < runs.size() && i < site.controllers.size(); ++i) {
    switch (StateOf(site.controllers[i], runs[i])) {
      case SiteState::Holds: ++counts.holds; break;
      case SiteState::Differs: ++counts.differs; break;
      case SiteState::Unread: ++counts.unread; break;
    }
  }
  return counts;
}

std::string StatesLine(const StateCounts& c, Lang lang) {
  // The total is summed from the three states, so it agrees with them even when CountStates
  // stopped early.
  return Fill(texts::StatesSummary.In(lang), {std::to_string(c.holds + c.differs + c.unread), std::to_string(c.holds),
                                              std::to_string(c.differs), std::to_string(c.unread)});
}

std::string ApplyLine(const StateCounts& counts, const WriteCounts& w, Lang lang) {
  // The finished states line fills {1}, so the write counts start at {2}.
  return Fill(texts::ApplySummary.In(lang), {StatesLine(counts, lang), std::to_string(w.written),
                                             std::to_string(w.refused), std::to_string(w.failed),
                                             std::to_string(w.notWritten)});
}

std::string BackupLine(size_t backedUp, size_t failed, Lang lang) {
  // With 5 backed up and 1 failed, {1} is 6.
  return Fill(texts::BackupSummary.In(lang),
              {std::to_string(backedUp + failed), std::to_string(backedUp), std::to_string(failed)});
}

}  // namespace dimctl
