// The session's position tables so far, as the --csv file has them, kept in memory for
// PrintScreen to save beside its picture: a session started from the desktop keeps its numbers.
#pragma once

#include <memory>
#include <string>

#include "control/session_observer.h"
#include "output/output_sink.h"
#include "output/session_formats.h"

namespace torvek {

class TablesSoFar final : public SessionObserver {
 public:
  TablesSoFar() : writer_(sessionWriter("csv")(sink_)) {}
  TablesSoFar(const TablesSoFar&) = delete;
  TablesSoFar& operator=(const TablesSoFar&) = delete;

  void sweepStarted(const SweepStart& start) override {
    started_ = true;
    writer_->sweepStarted(start);
  }
  void positionSolved(const SweepStep& step) override { writer_->positionSolved(step); }
  void sweepEnded(const SweepEnd& end) override { writer_->sweepEnded(end); }

  // The CSV text of every row so far, or empty while no table has been started.
  std::string csv() const { return started_ ? sink_.text : std::string(); }

 private:
  struct TextSink final : OutputSink {
    void write(std::string_view text) override { this->text.append(text); }
    void flush() override {}
    std::string text;
  };
  TextSink sink_;
  std::unique_ptr<SessionObserver> writer_;  // the --csv file's writer, on the text
  bool started_ = false;
};

}  // namespace torvek
