// Reading and checking the grammar files.
#include "grammar_file.hpp"

#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace velto::pegc {
namespace {

// Turns grammar text into expression trees and checks the resulting rule list. read_grammar_file
// first joins the lines of a file into pending definitions, then hands each body to a
// DefinitionParser, whose recursive descent runs choice, sequence, prefix, postfix, atom and back
// to choice inside parentheses. Its methods share one cursor and one error slot; after a failure
// they still return a node, so a tree is usable only while ok() holds. check_grammar runs
// afterwards over the rules of the files together, because a reference may name a rule defined
// later or in another file.
bool is_name_start(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool is_name_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Decodes one UTF-8 code point at text[i], advancing i. Returns false on a malformed sequence.
bool decode_utf8(const std::string& text, std::size_t& i, std::uint32_t& cp) {
    // The caller must pass i below text.size(). The high bits of the lead byte give the number of
    // continuation bytes; a stray continuation byte (80 to BF) or a byte from F8 up has no
    // matching pattern and ends in the last branch.
    const auto b0 = static_cast<unsigned char>(text[i]);
    int extra = 0;
    if (b0 < 0x80) {
        cp = b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        cp = b0 & 0x1F;
        extra = 1;
    } else if ((b0 & 0xF0) == 0xE0) {
        cp = b0 & 0x0F;
        extra = 2;
    } else if ((b0 & 0xF8) == 0xF0) {
        cp = b0 & 0x07;
        extra = 3;
    } else {
        return false;
    }
    // The last continuation byte sits at i + extra, so this keeps the loop below inside the text
    // when a sequence is cut short.
    if (i + extra >= text.size() && extra > 0) return false;
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) return false;
        // Each continuation byte adds six bits. For the bytes C3 A9, cp starts as 3, then becomes
        // 3 * 64 + 0x29 = 233, which is U+00E9.
        cp = (cp << 6) | (b & 0x3F);
    }
    // i moves only on success; on a malformed sequence it stays at the lead byte, though cp may
    // already be overwritten.
    i += 1 + extra;
    return true;
}

// Recursive-descent parser of one definition's text.
class DefinitionParser {
  public:
    DefinitionParser(const std::string& text, std::string where, int line)
        : text_(text), where_(std::move(where)), line_(line) {}

    // Entry point, meant to be called once per parser, since the cursor is not reset. The caller
    // must test ok() before using the tree.
    std::unique_ptr<Node> parse_definition() {
        skip_blanks();
        // Comparing the whole word keeps a rule name that merely starts with PLACEHOLDER out of
        // this branch; 11 is the length of the word.
        if (peek_word() == "PLACEHOLDER") {
            pos_ += 11;
            skip_blanks();
            if (pos_ != text_.size()) fail("PLACEHOLDER must stand alone");
            return make(NodeKind::placeholder);
        }
        auto node = parse_choice();
        skip_blanks();
        // Text is left over when an operator is missing or a parenthesis is surplus. For 'a b' the
        // sequence stops after a, as there is no '~', and the message quotes 'b'. At most 12 bytes
        // are quoted.
        if (ok() && pos_ != text_.size()) fail("unexpected text '" + text_.substr(pos_, 12) + "'");
        return node;
    }

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

  private:
    // Nodes carry the line on which the definition starts, even when their text stands on a
    // continuation line.
    std::unique_ptr<Node> make(NodeKind kind) {
        auto node = std::make_unique<Node>();
        node->kind = kind;
        node->line = line_;
        return node;
    }

    // Keeps the first message only: calls that are still unwinding after a failure may report
    // follow-on problems, which would hide the real cause.
    void fail(const std::string& message) {
        if (error_.empty()) error_ = where_ + ": " + message;
    }

    void skip_blanks() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }

    // Skips blanks even when the character doesn't match, so blanks may stand freely before
    // operators and parentheses.
    bool eat(char c) {
        skip_blanks();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    // Looks without moving the cursor and without skipping blanks. The result is empty when the
    // cursor is not on a name character.
    std::string peek_word() const {
        std::size_t end = pos_;
        while (end < text_.size() && is_name_char(text_[end])) ++end;
        return text_.substr(pos_, end - pos_);
    }

    // Lowest precedence level. '!a* ~ b | c' becomes a choice of two alternatives: the sequence of
    // !(a*) and b, then c. Alternatives keep their written order, which matters in a PEG because
    // the first one that matches wins.
    std::unique_ptr<Node> parse_choice() {
        auto first = parse_sequence();
        if (!ok()) return first;
        std::vector<std::unique_ptr<Node>> alternatives;
        alternatives.push_back(std::move(first));
        while (ok() && eat('|')) alternatives.push_back(parse_sequence());
        // A single alternative is returned bare, so choice nodes have at least two children;
        // parse_sequence does the same for sequences. The front().body test for EOI in
        // check_grammar relies on this, as it looks at the root node's kind.
        if (alternatives.size() == 1) return std::move(alternatives.front());
        auto node = make(NodeKind::choice);
        node->children = std::move(alternatives);
        return node;
    }

    std::unique_ptr<Node> parse_sequence() {
        auto first = parse_prefixed();
        if (!ok()) return first;
        std::vector<std::unique_ptr<Node>> elements;
        elements.push_back(std::move(first));
        while (ok() && eat('~')) elements.push_back(parse_prefixed());
        if (elements.size() == 1) return std::move(elements.front());
        auto node = make(NodeKind::sequence);
        node->children = std::move(elements);
        return node;
    }

    // Look-ahead binds looser than the postfix operators: !a* is !(a*).
    std::unique_ptr<Node> parse_prefixed() {
        // Recursing into itself lets prefixes stack: '!&a' is a negative look-ahead around a
        // positive one.
        if (eat('&')) return wrap(NodeKind::positive_lookahead, parse_prefixed());
        if (eat('!')) return wrap(NodeKind::negative_lookahead, parse_prefixed());
        return parse_postfixed();
    }

    std::unique_ptr<Node> parse_postfixed() {
        auto node = parse_atom();
        // Operators apply from left to right, each wrapping the node so far: 'a+?' is an optional
        // around a plus.
        while (ok()) {
            skip_blanks();
            if (pos_ >= text_.size()) break;
            const char c = text_[pos_];
            NodeKind kind;
            if (c == '?') {
                kind = NodeKind::optional;
            } else if (c == '*') {
                kind = NodeKind::star;
            } else if (c == '+') {
                kind = NodeKind::plus;
            } else {
                break;
            }
            ++pos_;
            node = wrap(kind, std::move(node));
        }
        return node;
    }

    std::unique_ptr<Node> wrap(NodeKind kind, std::unique_ptr<Node> child) {
        auto node = make(kind);
        node->children.push_back(std::move(child));
        return node;
    }

    // Returns a node even after an error, so the callers can wrap or store the result without
    // testing for null. The error slot, not the node, tells of the failure.
    std::unique_ptr<Node> parse_atom() {
        skip_blanks();
        if (pos_ >= text_.size()) {
            fail("expression expected at the end of the definition");
            return make(NodeKind::any);
        }
        const char c = text_[pos_];
        if (c == '(') {
            ++pos_;
            auto inner = parse_choice();
            // The parentheses leave no node of their own; grouping shows only in the shape of the
            // tree.
            if (ok() && !eat(')')) fail("missing ')'");
            return inner;
        }
        if (c == '"') {
            auto node = make(NodeKind::literal);
            node->text = parse_quoted('"');
            return node;
        }
        if (c == '^') {
            // The quote must follow '^' directly, as no blanks are skipped here.
            ++pos_;
            if (pos_ >= text_.size() || text_[pos_] != '"') {
                fail("'^' must be followed by a quoted literal");
                return make(NodeKind::any);
            }
            auto node = make(NodeKind::insensitive_literal);
            node->text = parse_quoted('"');
            return node;
        }
        if (c == '\'') return parse_range();
        if (is_name_start(c)) {
            std::string word = peek_word();
            // The whole word is consumed before it is compared, so the built-in names are
            // reserved: a reference to a rule called ANY, NEWLINE or SOI can't be written. EOI is
            // not among them and becomes a plain reference.
            pos_ += word.size();
            if (word == "ANY") return make(NodeKind::any);
            if (word == "NEWLINE") return make(NodeKind::newline);
            if (word == "SOI") return make(NodeKind::start_of_input);
            if (word == "PLACEHOLDER") {
                fail("PLACEHOLDER must be the whole definition");
                return make(NodeKind::placeholder);
            }
            auto node = make(NodeKind::reference);
            node->text = std::move(word);
            return node;
        }
        fail(std::string("unexpected character '") + c + "'");
        return make(NodeKind::any);
    }

    // A quoted text with the escapes \n \r \t \" \\ (and \' inside single quotes).
    std::string parse_quoted(char quote) {
        // The cursor must stand on the opening quote. An escape is consumed as a pair, so an
        // escaped quote never reaches the loop condition and doesn't end the text.
        ++pos_;  // opening quote
        std::string out;
        while (pos_ < text_.size() && text_[pos_] != quote) {
            char c = text_[pos_++];
            if (c == '\\') {
                // A backslash as the last byte leaves the cursor at the end, which the check after
                // the loop reports as an unterminated literal.
                if (pos_ >= text_.size()) break;
                const char e = text_[pos_++];
                switch (e) {
                    case 'n':
                        c = '\n';
                        break;
                    case 'r':
                        c = '\r';
                        break;
                    case 't':
                        c = '\t';
                        break;
                    case '"':
                        c = '"';
                        break;
                    case '\'':
                        c = '\'';
                        break;
                    case '\\':
                        c = '\\';
                        break;
                    default:
                        // The error is recorded but scanning goes on to the closing quote; the
                        // text produced is then of no use, since ok() is false.
                        fail(std::string("unknown escape '\\") + e + "'");
                        break;
                }
            }
            out += c;
        }
        if (pos_ >= text_.size()) {
            fail("unterminated literal");
            return out;
        }
        ++pos_;  // closing quote
        return out;
    }

    std::uint32_t parse_char() {
        skip_blanks();
        if (pos_ >= text_.size() || text_[pos_] != '\'') {
            fail("character literal expected");
            return 0;
        }
        const std::string s = parse_quoted('\'');
        std::size_t i = 0;
        std::uint32_t cp = 0;
        // The empty test comes first so that decode_utf8 has a byte to read. Comparing i with the
        // size rejects a second character: 'ab' decodes one byte and stops at 1, not 2.
        if (s.empty() || !decode_utf8(s, i, cp) || i != s.size())
            fail("a character literal holds exactly one character");
        return cp;
    }

    std::unique_ptr<Node> parse_range() {
        auto node = make(NodeKind::range);
        node->low = parse_char();
        skip_blanks();
        // A lone character in single quotes is not an expression; one character is written in
        // double quotes or as a range such as 'a'..'a'. The cursor is at most text_.size() here,
        // which compare() accepts as a start position.
        if (text_.compare(pos_, 2, "..") != 0) {
            fail("a character range is written 'a'..'z'");
            return node;
        }
        pos_ += 2;
        node->high = parse_char();
        if (ok() && node->low > node->high) fail("empty character range");
        return node;
    }

    // Only a reference is held, so the definition text must outlive the parser; read_grammar_file
    // keeps it in its pending list.
    const std::string& text_;
    std::string where_;
    int line_;
    // Stays at or below text_.size(): it advances only after a bounds check or past text that was
    // just matched.
    std::size_t pos_ = 0;
    std::string error_;
};

bool parse_kind(const std::string& word, RuleKind& kind) {
    static const std::map<std::string, RuleKind> kinds = {
        {"normal", RuleKind::normal},
        {"silent", RuleKind::silent},
        {"atomic", RuleKind::atomic},
        {"silent-atomic", RuleKind::silent_atomic},
    };
    // On an unknown word, kind is left as it was.
    const auto it = kinds.find(word);
    if (it == kinds.end()) return false;
    kind = it->second;
    return true;
}

// Collects in pre-order. The pointers lead into the tree and hold only while it lives.
void collect_references(const Node& node, std::vector<const Node*>& out) {
    if (node.kind == NodeKind::reference) out.push_back(&node);
    for (const auto& child : node.children) collect_references(*child, out);
}

// In EOI's own definition the word EOI is the end-of-input test, not a call of itself.
void resolve_end_of_input(Node& node) {
    if (node.kind == NodeKind::reference && node.text == "EOI") node.kind = NodeKind::end_of_input;
    for (auto& child : node.children) resolve_end_of_input(*child);
}

}  // namespace

bool read_grammar_file(const std::string& path, std::vector<RuleDef>& rules,
                       std::vector<std::string>& errors) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        errors.push_back(path + ": cannot open the file");
        return false;
    }
    // A definition may span lines, so its body is complete only when the next one begins or the
    // file ends; parsing therefore waits until the whole file is read.
    struct Pending {
        std::string head;
        std::string body;
        int line;
    };
    std::vector<Pending> pending;
    std::string line;
    int number = 0;
    bool good = true;
    while (std::getline(in, line)) {
        ++number;
        // The file is opened in binary mode, so the carriage return of a CRLF line end is removed
        // by hand.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        // Tested before the indentation, so an indented comment line between continuation lines
        // doesn't get into the body. A '#' further along a line is ordinary text.
        if (line[first] == '#') continue;
        if (first > 0) {
            if (pending.empty()) {
                errors.push_back(path + ":" + std::to_string(number) +
                                 ": continuation line before any definition");
                good = false;
                continue;
            }
            // The line break is kept as a separator and the parser skips it as a blank, so the
            // last word of one line can't merge with the next.
            pending.back().body += "\n" + line;
            continue;
        }
        const std::size_t assign = line.find(":=");
        if (assign == std::string::npos) {
            errors.push_back(path + ":" + std::to_string(number) +
                             ": a definition is written 'name kind := definition'");
            good = false;
            continue;
        }
        // Splits at the first ':='. For 'digit silent := x' the head is 'digit silent ' and the
        // body ' x'.
        pending.push_back({line.substr(0, assign), line.substr(assign + 2), number});
    }

    for (auto& p : pending) {
        const std::string where = path + ":" + std::to_string(p.line);
        std::istringstream head(p.head);
        std::string name, kind_word, extra;
        // A word that isn't there leaves its string empty, while a third word lands in extra; the
        // test below thus demands exactly two words.
        head >> name >> kind_word >> extra;
        RuleDef def;
        def.file = path;
        def.line = p.line;
        def.name = name;
        if (name.empty() || kind_word.empty() || !extra.empty()) {
            errors.push_back(where + ": a definition is written 'name kind := definition'");
            good = false;
            continue;
        }
        if (!parse_kind(kind_word, def.kind)) {
            errors.push_back(where + ": unknown rule kind '" + kind_word +
                             "' (normal, silent, atomic or silent-atomic)");
            good = false;
            continue;
        }
        DefinitionParser parser(p.body, where, p.line);
        def.body = parser.parse_definition();
        if (!parser.ok()) {
            errors.push_back(parser.error());
            good = false;
            continue;
        }
        // Must come before the reference check: afterwards EOI's body holds no reference, while
        // other rules that mention EOI still call it as a rule.
        if (def.name == "EOI") resolve_end_of_input(*def.body);
        // The position in rules becomes the rule's number. Sound definitions are appended even
        // when others in the file failed, so the caller must heed the result or the errors.
        rules.push_back(std::move(def));
    }
    return good;
}

bool check_grammar(const std::vector<RuleDef>& rules, const std::vector<std::string>& names,
                   const CheckOptions& options, std::vector<std::string>& errors) {
    // The result reflects only errors added by this call, not those the caller had already
    // collected.
    const std::size_t before = errors.size();
    auto where = [](const RuleDef& r) { return r.file + ":" + std::to_string(r.line); };

    if (rules.size() != names.size()) {
        errors.push_back("the grammar defines " + std::to_string(rules.size()) +
                         " rules, the name list has " + std::to_string(names.size()));
    }
    // Comparing the common part even when the counts differ shows where the lists part, usually
    // the spot where a rule was added or forgotten.
    const std::size_t common = std::min(rules.size(), names.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (rules[i].name != names[i]) {
            errors.push_back(where(rules[i]) + ": rule " + std::to_string(i) + " is '" +
                             rules[i].name + "', the name list has '" + names[i] + "'");
            break;  // every later rule would be reported too
        }
    }

    // Filled completely before references are looked up, so rules may refer forwards and to each
    // other.
    std::set<std::string> defined;
    for (const auto& rule : rules) {
        if (!defined.insert(rule.name).second)
            errors.push_back(where(rule) + ": rule '" + rule.name + "' is defined twice");
    }
    for (const auto& rule : rules) {
        if (rule.body->kind == NodeKind::placeholder) {
            if (!options.allow_placeholders)
                errors.push_back(where(rule) + ": rule '" + rule.name + "' is still a placeholder");
            if (rule.kind != RuleKind::normal)
                errors.push_back(where(rule) + ": a placeholder rule must be normal");
        }
        std::vector<const Node*> refs;
        collect_references(*rule.body, refs);
        for (const Node* ref : refs) {
            if (!defined.count(ref->text))
                errors.push_back(where(rule) + ": rule '" + rule.name + "' refers to '" +
                                 ref->text + "', which is not defined");
        }
    }
    // Applies only when EOI is the first rule. Its body must be the bare test, which
    // read_grammar_file has already turned from a reference into end_of_input.
    if (!rules.empty() && rules.front().name == "EOI" &&
        rules.front().body->kind != NodeKind::end_of_input)
        errors.push_back(where(rules.front()) + ": EOI must be defined as 'EOI normal := EOI'");
    return errors.size() == before;
}

}  // namespace velto::pegc
