/*
 * Decides what the rewrite window opens with and where its result may go. FromCopy turns the copy,
 * its problem and the focused field into a starting text, a hint and CanPaste; AutoRuns then reads
 * that text, and Finish reads CanPaste once a result is there.
 */
#include "model/rewrite/RewriteSession.h"

#include "model/rewrite/TextRewriter.h"
#include "model/text/TextChecks.h"
#include "model/text/Utf16Units.h"

namespace pelmorant {

RewriteSession RewriteSession::FromCopy(const std::optional<std::string>& copied,
                                        const std::optional<std::string>& problem, bool whole, const FocusedBox& box) {
  RewriteSession session;
  // A reported problem wins even when text was copied. Text stays empty on this path, which also
  // keeps AutoRuns false.
  if (problem || !copied || IsBlank(*copied)) {
    if (whole && box.Editable() && box.IsEmpty()) {
      session.Status = "That box is empty: type or paste the text here, and the rewrite goes into it.";
      session.CanPaste = true;
    } else {
      session.Status =
          problem && !IsBlank(*problem) ? *problem : "Nothing was selected, so type or paste the text here.";
    }
    return session;
  }
  if (Utf16Length(*copied) > TextRewriter::kMaxTextCharacters) {
    session.Status = TextRewriter::TooMuchText() + " Type or paste a shorter piece here.";
    return session;
  }
  session.Text = *copied;
  // A whole copy may be replaced only when the writable field holds that same text; otherwise the
  // result is only for copying.
  if (whole && box.Editable() && box.Holds(*copied)) {
    session.Status = "Nothing was selected, so this is all the text in that box. The rewrite replaces it there.";
    session.CanPaste = true;
  } else if (whole) {
    session.Status =
        "Nothing was selected, so this is all the text from that window. Edit it, then Rewrite; the result stays "
        "here to copy.";
  } else if (box.ReadOnly == true) {
    // An unknown ReadOnly is not true, so a selection from a field without value access goes on to
    // the last branch and may be pasted.
    session.Status = "This came from a page that cannot be edited, so the rewrite stays here to copy.";
  } else {
    session.Status = "Pick any, type anything else, or just Rewrite to fix spelling and grammar.";
    session.CanPaste = true;
  }
  return session;
}

std::optional<std::string> RewriteSession::Problem(const std::optional<std::string>& text) {
  if (!text || IsBlank(*text)) return "Type or paste some text first.";
  if (Utf16Length(*text) <= TextRewriter::kMaxTextCharacters) return std::nullopt;
  return TextRewriter::TooMuchText();
}

bool RewriteSession::AutoRuns(const RewriteSettings& settings) const {
  return settings.Valid().Auto.has_value() && !Text.empty();
}

std::pair<std::string, bool> RewriteSession::Finish() {
  // Calling this changes the session: Pasted is set along with the first true, so later results
  // get false and are left for copying.
  if (CanPaste && !Pasted) {
    Pasted = true;
    return {"Pasted into the app. Ctrl+Z there undoes it; this window stays to copy from or rewrite again.", true};
  }
  return {Pasted ? "Done. The first rewrite was pasted into the app; copy this one to use it."
                 : "Done. Copy it, or change it and rewrite again.",
          false};
}

}  // namespace pelmorant
