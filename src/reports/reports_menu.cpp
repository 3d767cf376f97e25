/*
 * Dispatches one choice of the Reports menu. Each call passes through enter_reports first, even
 * with an unknown choice, so totals, page number and label state start afresh before a setup
 * routine runs. The line and form reports share report_setup, told apart by form_report_mode and
 * the flag passed to it.
 */
#include "reports/reports_menu.h"

#include "console/console.h"
#include "console/dialogue.h"
#include "reports/field_list.h"
#include "reports/report_setup.h"
#include "session.h"

namespace vorn {

namespace {

// What entering the menu starts afresh: no disk file, no totals, page 1.
void enter_reports(Session& s) {
  ReportState& r = s.reports;
  s.console.screen_title = "    REPORTS    ";
  r.to_file = false;
  s.form.current_page = 0;
  r.subtotal_sums.fill(0.0);
  r.total_sums.fill(0.0);
  r.sum_squares.fill(0.0);
  r.subtotal_counts.fill(0);
  r.total_counts.fill(0);
  // While a report is held its header lines survive a return to the menu. Choice '4' empties
  // report_kind, so the next entry wipes them.
  if (s.loop.report_kind.empty()) {
    for (auto& line : r.header_lines) line.fill(0);
  }
  r.column_names = s.areas.form_report_usable > 0;
  r.number_key = 9999.0;
  r.labels_across = 0;
  r.label_slot = 0;
  s.transfer.transfer_mode = 0;
  r.page_number = 1;
  s.loop.current_task = TASK_REPORTS;
}

void clear_report(Session& s) {
  ReportState& r = s.reports;
  s.loop.report_kind.clear();
  r.labels_across = 0;
  r.avg_std = false;
  s.view.output_mode = 0;
  r.output_device = DEVICE_CRT;
  r.sums_count = 0;
  s.loop.output_service = SERVICE_SCREEN;
}

}  // namespace

int reports_menu(Session& s, int choice) {
  enter_reports(s);
  switch (choice) {
    case '1':
      s.reports.form_report_mode = false;
      return report_setup(s, false);
    case '2':
      // Without a usable form report area the choice ends here, before form_report_mode is set.
      if (s.areas.form_report_usable <= 0) {
        clear_top_line(s);
        put_string(s, "Not enough memory for form report design. ");
        press_space(s);
        return 0;
      }
      s.reports.form_report_mode = true;
      return report_setup(s, true);
    case '3':
      s.reports.form_report_mode = false;
      return list_fields(s);
    case '4':
      clear_report(s);
      return 1;
    default:
      return 0;
  }
}

}  // namespace vorn
