/*
 * Answers a member's requests for the sign-in state, the daily sign-in and feedback, each as a
 * JSON object. reply takes the store's lock and holds it until the chosen handler returns, so a
 * handler's checks and writes belong together. Both sign-in handlers read sign_ins, where a row
 * for the account and day means signed in; signing in also changes the balance and the points
 * ledger in the same transaction. Feedback goes to a table of its own, which feedback() reads
 * back.
 */
#include "MemberService.h"

#include "ServiceReply.h"
#include "StateStore.h"
#include "StateText.h"

namespace filmframe::server {

namespace {

// Inclusive limit: 2000 characters pass, 2001 are refused. The refusal text in keepFeedback spells
// the number out, so change both together.
constexpr std::size_t kLongestFeedback = 2000;
constexpr std::size_t kLongestContact = 100;

}  // namespace

MemberService::MemberService(StateStore& store) : store_(store) {}

// Must list the same paths as reply: one added only here ends in reply's final failure.
bool MemberService::handles(const std::string& path) {
  return path == "/set/isSign" || path == "/set/sign" || path == "/set/feedback";
}

nlohmann::json MemberService::reply(const std::string& path, const Params& params) {
  auto lock = store_.lock();
  if (path == "/set/isSign") return signInState(params);
  if (path == "/set/sign") return signIn(params);
  if (path == "/set/feedback") return keepFeedback(params);
  return failure("接口不存在");
}

// "isSign" 1: today's sign-in is still open; 0: done.
nlohmann::json MemberService::signInState(const Params& params) {
  const std::string id = param(params, "id");
  if (id.empty() || !store_.queryOne("SELECT id FROM accounts WHERE id = ?", {id})) {
    return failure("用户不存在");
  }
  const bool signedIn =
      store_.queryOne("SELECT 1 FROM sign_ins WHERE account_id = ? AND day = ?", {id, todayText()})
          .has_value();
  return {{"code", "0"}, {"comment", "获取成功"}, {"isSign", signedIn ? 0 : 1}};
}

nlohmann::json MemberService::signIn(const Params& params) {
  const std::string id = param(params, "id");
  if (id.empty() || !store_.queryOne("SELECT id FROM accounts WHERE id = ?", {id})) {
    return failure("用户不存在");
  }
  const std::string points = std::to_string(kSignInPoints);
  // Taken once, so the check and the insert name the same day even when midnight passes between
  // them.
  const std::string today = todayText();
  // Asked first (the lock holds the answer) so that a booking that fails is told apart.
  if (store_.queryOne("SELECT 1 FROM sign_ins WHERE account_id = ? AND day = ?", {id, today})) {
    return failure("今天已签到");
  }
  // The day's row is the once-a-day rule as well: a second insert fails and nothing is booked.
  const bool booked = store_.transaction([&] {
    // The steps are chained with &&, so the first that fails skips the rest and leaves booked
    // false.
    return store_.execute("INSERT INTO sign_ins(account_id, day) VALUES(?, ?)", {id, today}).ok &&
           store_.execute("UPDATE accounts SET integral = integral + CAST(? AS INTEGER) WHERE id = ?",
                          {points, id}).changes == 1 &&
           store_.execute(
                     "INSERT INTO points_ledger(account_id, change, reason, time) "
                     "VALUES(?, CAST(? AS INTEGER), '每日签到', ?)",
                     {id, points, nowText()}).ok;
  });
  if (!booked) return failure("签到失败，请稍后再试");
  // Read after the booking, so the reply shows the balance with the new points included.
  auto balance = store_.queryOne("SELECT integral FROM accounts WHERE id = ?", {id});
  return {{"code", "0"},
          {"comment", "签到成功，积分+" + points},
          {"integral", balance ? columnText(*balance, "integral") : ""}};
}

nlohmann::json MemberService::keepFeedback(const Params& params) {
  const std::string text = param(params, "feedback");
  // The request spells this key "contack"; the column and the output of feedback() use "contact".
  const std::string contact = param(params, "contack");
  if (text.empty()) return failure("请输入返回内容");
  if (contact.empty()) return failure("请输入邮箱/QQ/手机号");
  if (characterCount(text) > kLongestFeedback) return failure("反馈内容不能超过2000字");
  if (characterCount(contact) > kLongestContact) return failure("联系方式过长");
  if (!store_.execute("INSERT INTO feedback(account_id, feedback, contact, time) VALUES(?, ?, ?, ?)",
                      {param(params, "id"), text, contact, nowText()}).ok) {
    return failure("反馈失败，请稍后再试");
  }
  return {{"code", "0"}, {"comment", "反馈成功"}};
}

// Rows are ordered by the feedback row's own id, while the "id" handed out is the account's.
std::vector<nlohmann::json> MemberService::feedback() const {
  std::vector<nlohmann::json> all;
  for (const auto& row :
       store_.query("SELECT account_id, feedback, contact, time FROM feedback ORDER BY id")) {
    all.push_back({{"id", columnText(row, "account_id")},
                   {"feedback", columnText(row, "feedback")},
                   {"contact", columnText(row, "contact")},
                   {"time", columnText(row, "time")}});
  }
  return all;
}

}  // namespace filmframe::server
