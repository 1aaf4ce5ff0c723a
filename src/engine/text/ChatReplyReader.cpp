#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/text/ChatRecords.h"

namespace pelmorant {
namespace {

using ReplyJson = nlohmann::json;

// Reads a chat reply event by event into its record, taking each text from the parser without a
// copy and passing over every member it does not know. It gives what reading a whole document
// would: a member sent twice counts with its last value, and a known member of the wrong type
// leaves no reply.
class ChatReplyEvents {
 public:
  // The reply, once the document has ended; none when its shape is wrong.
  std::optional<ChatReply> Take() {
    if (!ended_ || choicesWrong_) return std::nullopt;
    return std::move(reply_);
  }

  bool null() { return Value(Kind::Null); }
  bool boolean(bool) { return Value(Kind::Other); }
  bool number_integer(ReplyJson::number_integer_t) { return Value(Kind::Other); }
  bool number_unsigned(ReplyJson::number_unsigned_t) { return Value(Kind::Other); }
  bool number_float(ReplyJson::number_float_t, const ReplyJson::string_t&) { return Value(Kind::Other); }
  bool string(ReplyJson::string_t& text) { return Value(Kind::Text, &text); }
  bool binary(ReplyJson::binary_t&) { return false; }  // JSON text holds no binary values
  bool start_object(std::size_t) { return Value(Kind::Object); }
  bool start_array(std::size_t) { return Value(Kind::Array); }
  bool end_object() { return End(); }
  bool end_array() { return End(); }
  bool key(ReplyJson::string_t& name) {
    if (skipped_ == 0) member_ = MemberNamed(name);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  enum class Kind { Null, Text, Other, Object, Array };
  enum class Member { Unknown, Choices, FinishReason, Message, Role, Content };
  // What the innermost open container is; each holds the next.
  enum class Level { Document, Reply, Choices, Choice, Message };

  Member MemberNamed(const std::string& name) const {
    switch (level_) {
      case Level::Reply:
        if (name == "choices") return Member::Choices;
        break;
      case Level::Choice:
        if (name == "finish_reason") return Member::FinishReason;
        if (name == "message") return Member::Message;
        break;
      case Level::Message:
        if (name == "role") return Member::Role;
        if (name == "content") return Member::Content;
        break;
      default:
        break;
    }
    return Member::Unknown;
  }

  static Level Inner(Level level) { return static_cast<Level>(static_cast<int>(level) + 1); }
  static Level Outer(Level level) { return static_cast<Level>(static_cast<int>(level) - 1); }

  // A value in the innermost open container (the member named last, in an object).
  bool Value(Kind kind, ReplyJson::string_t* text = nullptr) {
    if (skipped_ > 0) return Skip(kind);
    switch (level_) {
      case Level::Document:
        // Only an object is a reply: nothing later can change that.
        return kind == Kind::Object && Open();
      case Level::Reply:
        if (member_ != Member::Choices) return Skip(kind);
        reply_.Choices.reset();
        choicesWrong_ = kind != Kind::Null && kind != Kind::Array;
        if (kind != Kind::Array) return Skip(kind);
        reply_.Choices.emplace();
        return Open();
      case Level::Choices:
        if (kind == Kind::Null) {
          reply_.Choices->emplace_back();
          return true;
        }
        if (kind != Kind::Object) {
          choicesWrong_ = true;
          return Skip(kind);
        }
        choice_ = ChatChoice{};
        finishReasonWrong_ = messageWrong_ = false;
        return Open();
      case Level::Choice:
        if (member_ == Member::FinishReason) return Text(kind, text, choice_.FinishReason, finishReasonWrong_);
        if (member_ != Member::Message) return Skip(kind);
        choice_.Message.reset();
        messageWrong_ = kind != Kind::Null && kind != Kind::Object;
        if (kind != Kind::Object) return Skip(kind);
        choice_.Message.emplace();
        roleWrong_ = contentWrong_ = false;
        return Open();
      case Level::Message:
        if (member_ == Member::Role) return Text(kind, text, choice_.Message->Role, roleWrong_);
        if (member_ == Member::Content) return Text(kind, text, choice_.Message->Content, contentWrong_);
        return Skip(kind);
    }
    return false;
  }

  // A member that holds a text or null.
  bool Text(Kind kind, ReplyJson::string_t* text, std::optional<std::string>& into, bool& wrong) {
    into.reset();
    wrong = kind != Kind::Null && kind != Kind::Text;
    if (kind == Kind::Text) into = std::move(*text);
    return Skip(kind);
  }

  // Passes over a value; an array or object is passed over to its end.
  bool Skip(Kind kind) {
    if (kind == Kind::Object || kind == Kind::Array) ++skipped_;
    return true;
  }

  bool Open() {
    level_ = Inner(level_);
    return true;
  }

  bool End() {
    if (skipped_ > 0) {
      --skipped_;
      return true;
    }
    switch (level_) {
      case Level::Reply:
        ended_ = true;
        break;
      case Level::Choice:
        if (finishReasonWrong_ || messageWrong_) {
          choicesWrong_ = true;
        } else {
          reply_.Choices->push_back(std::move(choice_));
        }
        break;
      case Level::Message:
        messageWrong_ = roleWrong_ || contentWrong_;
        break;
      default:
        break;
    }
    level_ = Outer(level_);
    return true;
  }

  ChatReply reply_;
  ChatChoice choice_;  // the element of "choices" being read
  Level level_ = Level::Document;
  Member member_ = Member::Unknown;
  int skipped_ = 0;  // how deep inside a passed-over array or object
  bool ended_ = false;
  bool choicesWrong_ = false, finishReasonWrong_ = false, messageWrong_ = false, roleWrong_ = false,
       contentWrong_ = false;
};

}  // namespace

std::optional<ChatReply> ChatReply::FromJson(std::string_view json) {
  ChatReplyEvents events;
  try {
    if (!ReplyJson::sax_parse(json.data(), json.data() + json.size(), &events)) return std::nullopt;
  } catch (const ReplyJson::exception&) {
    return std::nullopt;
  }
  return events.Take();
}

}  // namespace pelmorant
