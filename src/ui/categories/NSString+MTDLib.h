#pragma once

#include <optional>
#include <string>

// Text validation and clean-up used by the account and address forms, the studio and the lists.
namespace MTDLib {

// True when the whole text matches the regular expression `pattern` (ICU syntax, where \d is any
// Unicode decimal digit). A pattern that does not compile matches nothing.
bool isValidateWithPredicstring(const std::string& text, const std::string& pattern);
// Local part of letters, digits and "._%+-", "@", a domain, a dot and 2 to 4 letters.
bool isValidEmail(const std::string& text);
// Eleven digits; or 7-8 digits with an optional 3-4 digit area code and hyphen, and an optional
// hyphen and 1-4 digit extension.
bool isValidPhoneNumber(const std::string& text);
// Without leading and trailing whitespace and newlines.
std::string trim(const std::string& text);
// Without anything that looks like a tag ("<...>").
std::string stringByStrippingHTML(const std::string& text);
// Percent-escapes every byte but A-Z a-z 0-9 - . _ ~ (so also "!*'();:@&=+$,/?%#[]").
std::string URLEncodedString(const std::string& text);
// Percent-escapes decoded as UTF-8; "+" stays a plus.
std::string URLDecodedString(const std::string& text);
// MD5 of the text as 32 lowercase hex digits; nullopt for the empty text. Like `md5`, it digests
// the bytes before the first zero byte.
std::optional<std::string> MD5String(const std::string& text);
// MD5 of the bytes before the first zero byte, as 32 lowercase hex digits (the empty text too).
std::string md5(const std::string& text);
// A fresh random file-name stem: the MD5 of 32 random lowercase letters.
std::string randomStr();
// The composer's coordinate test: with decimal digits, then whitespace, taken off both ends,
// nothing or exactly "." is left ("12.5", "5.", ".5", " 12" pass; "-3", "1.2.3", "1e5" fail).
bool isPureFloat(const std::string& text);

}  // namespace MTDLib
