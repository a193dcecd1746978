#include "ShpAttributeFilter.h"

#include "ProviderText.h"
#include "ShapeTextCodec.h"

#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Vel {
namespace StoreCore {

struct ShpAttributeFilter::Value {
    enum Type { Null, Number, Text };
    enum Affinity { NoAffinity, NumericAffinity, TextAffinity };

    Type type = Null;
    Affinity affinity = NoAffinity;
    double number = 0.0;
    std::string text;

    static Value null() { return Value(); }
    static Value truth(bool value)
    {
        Value result;
        result.type = Number;
        result.number = value ? 1.0 : 0.0;
        return result;
    }
};

struct ShpAttributeFilter::Node {
    enum Kind { Literal, Column, FidColumn, Not, And, Or, Compare, Like, In, Between, IsNull };
    enum Op { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

    Kind kind = Literal;
    Op op = Equal;
    bool negated = false;
    Value literal;
    int column = -1;
    DataType type = DataType_Invalid;
    std::vector<int> children;
};

namespace {

struct Token {
    enum Kind { End, Word, QuotedName, Number, Text, Symbol };
    Kind kind = End;
    std::string text;
    size_t position = 0;
};

bool isWordStart(unsigned char c)
{
    return std::isalpha(c) || c == '_' || c >= 0x80;
}

bool isWordPart(unsigned char c)
{
    return std::isalnum(c) || c == '_' || c >= 0x80;
}

bool sameWord(const std::string& text, const char* word)
{
    return Field::StringEqual(text.c_str(), word);
}

bool tokenize(const std::string& source, std::vector<Token>& tokens, std::string& error)
{
    size_t i = 0;
    while (i < source.size()) {
        const unsigned char c = static_cast<unsigned char>(source[i]);
        if (std::isspace(c)) {
            ++i;
            continue;
        }
        Token token;
        token.position = i;
        if (isWordStart(c)) {
            size_t end = i;
            while (end < source.size() && isWordPart(static_cast<unsigned char>(source[end])))
                ++end;
            token.kind = Token::Word;
            token.text = source.substr(i, end - i);
            i = end;
        } else if (std::isdigit(c) || (c == '.' && i + 1 < source.size() &&
                                       std::isdigit(static_cast<unsigned char>(source[i + 1])))) {
            char* end = nullptr;
            std::strtod(source.c_str() + i, &end);
            const size_t length = static_cast<size_t>(end - (source.c_str() + i));
            token.kind = Token::Number;
            token.text = source.substr(i, length);
            i += length;
        } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
            // Texts in single quotes; names in double quotes, back quotes or
            // brackets. A doubled closing quote stands for itself.
            const char close = c == '[' ? ']' : static_cast<char>(c);
            token.kind = c == '\'' ? Token::Text : Token::QuotedName;
            size_t j = i + 1;
            bool closed = false;
            while (j < source.size()) {
                if (source[j] == close) {
                    if (close != ']' && j + 1 < source.size() && source[j + 1] == close) {
                        token.text += close;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                token.text += source[j++];
            }
            if (!closed) {
                error = "unterminated quote at position " + std::to_string(i + 1);
                return false;
            }
            i = j + 1;
        } else {
            static const char* const symbols[] = {"<=", ">=", "<>", "!=", "==", "=", "<", ">", "(", ")", ",", "-"};
            token.kind = Token::Symbol;
            for (const char* symbol : symbols) {
                if (source.compare(i, std::strlen(symbol), symbol) == 0) {
                    token.text = symbol;
                    break;
                }
            }
            if (token.text.empty()) {
                error = std::string("unexpected character '") + static_cast<char>(c) + "' at position " +
                        std::to_string(i + 1);
                return false;
            }
            i += token.text.size();
        }
        tokens.push_back(token);
    }
    Token end;
    end.position = source.size();
    tokens.push_back(end);
    return true;
}

bool readsAsNumber(const std::string& text, double& value)
{
    const char* begin = text.c_str();
    while (std::isspace(static_cast<unsigned char>(*begin)))
        ++begin;
    char* end = nullptr;
    value = std::strtod(begin, &end);
    if (end == begin)
        return false;
    while (std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    return *end == '\0';
}

bool sameLetter(char a, char b)
{
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// SQL LIKE: % any run, _ one byte, ASCII letters without regard to case.
// Backtracks to the last % only, so it takes at most text times pattern
// steps.
bool likeMatch(const std::string& text, const std::string& pattern)
{
    size_t i = 0;
    size_t j = 0;
    size_t star = std::string::npos;
    size_t mark = 0;
    while (i < text.size()) {
        if (j < pattern.size() && pattern[j] == '%') {
            star = j++;
            mark = i;
        } else if (j < pattern.size() && (pattern[j] == '_' || sameLetter(pattern[j], text[i]))) {
            ++i;
            ++j;
        } else if (star != std::string::npos) {
            j = star + 1;
            i = ++mark;
        } else {
            return false;
        }
    }
    while (j < pattern.size() && pattern[j] == '%')
        ++j;
    return j == pattern.size();
}

}  // namespace

class ShpAttributeFilter::Parser {
public:
    Parser(const std::vector<Token>& tokens, const FeatureSchema& schema, std::vector<Node>& nodes)
        : m_tokens(tokens), m_schema(schema), m_nodes(nodes)
    {
    }

    int parse(std::string& error)
    {
        const int root = parseOr();
        if (root >= 0 && peek().kind != Token::End)
            fail("unexpected '" + peek().text + "'");
        if (!m_error.empty()) {
            error = m_error;
            return -1;
        }
        return root;
    }

private:
    const Token& peek() const { return m_tokens[m_at]; }
    const Token& next() { return m_tokens[m_at < m_tokens.size() - 1 ? m_at++ : m_at]; }

    bool atWord(const char* word) const { return peek().kind == Token::Word && sameWord(peek().text, word); }
    bool atSymbol(const char* symbol) const { return peek().kind == Token::Symbol && peek().text == symbol; }

    int fail(const std::string& message)
    {
        if (m_error.empty()) {
            m_error = message;
            m_error += peek().kind == Token::End ? " at the end of the condition"
                                                 : " at position " + std::to_string(peek().position + 1);
        }
        return -1;
    }

    int add(Node node)
    {
        m_nodes.push_back(std::move(node));
        return static_cast<int>(m_nodes.size() - 1);
    }

    int binary(Node::Kind kind, int left, int right)
    {
        Node node;
        node.kind = kind;
        node.children = {left, right};
        return add(node);
    }

    // AND and OR chains become one node with many operands, so that a long
    // chain does not make a deep tree.
    int parseOr() { return parseChain(Node::Or, "OR", &Parser::parseAnd); }
    int parseAnd() { return parseChain(Node::And, "AND", &Parser::parseNot); }

    int parseChain(Node::Kind kind, const char* word, int (Parser::*operand)())
    {
        const int first = (this->*operand)();
        if (first < 0 || !atWord(word))
            return first;
        Node node;
        node.kind = kind;
        node.children.push_back(first);
        while (atWord(word)) {
            next();
            const int more = (this->*operand)();
            if (more < 0)
                return -1;
            node.children.push_back(more);
        }
        return add(node);
    }

    int parseNot()
    {
        // A run of NOT counts by its parity alone.
        bool negated = false;
        while (atWord("NOT")) {
            next();
            negated = !negated;
        }
        const int node = parsePredicate();
        if (node < 0 || !negated)
            return node;
        Node negation;
        negation.kind = Node::Not;
        negation.children = {node};
        return add(negation);
    }

    int parsePredicate()
    {
        const int left = parseOperand();
        if (left < 0)
            return -1;
        static const struct {
            const char* text;
            Node::Op op;
        } comparisons[] = {{"=", Node::Equal},       {"==", Node::Equal},         {"!=", Node::NotEqual},
                           {"<>", Node::NotEqual},   {"<", Node::Less},           {"<=", Node::LessEqual},
                           {">", Node::Greater},     {">=", Node::GreaterEqual}};
        for (const auto& comparison : comparisons) {
            if (atSymbol(comparison.text)) {
                next();
                const int right = parseOperand();
                if (right < 0)
                    return -1;
                const int node = binary(Node::Compare, left, right);
                m_nodes[static_cast<size_t>(node)].op = comparison.op;
                return node;
            }
        }
        if (atWord("IS")) {
            next();
            Node node;
            node.kind = Node::IsNull;
            if (atWord("NOT")) {
                next();
                node.negated = true;
            }
            if (!atWord("NULL"))
                return fail("NULL expected");
            next();
            node.children = {left};
            return add(node);
        }
        bool negated = false;
        if (atWord("NOT")) {
            next();
            negated = true;
            if (!atWord("LIKE") && !atWord("IN") && !atWord("BETWEEN"))
                return fail("LIKE, IN or BETWEEN expected");
        }
        Node node;
        node.negated = negated;
        node.children = {left};
        if (atWord("LIKE")) {
            next();
            node.kind = Node::Like;
            const int pattern = parseOperand();
            if (pattern < 0)
                return -1;
            node.children.push_back(pattern);
            return add(node);
        }
        if (atWord("BETWEEN")) {
            next();
            node.kind = Node::Between;
            const int low = parseOperand();
            if (low < 0)
                return -1;
            if (!atWord("AND"))
                return fail("AND expected");
            next();
            const int high = parseOperand();
            if (high < 0)
                return -1;
            node.children.push_back(low);
            node.children.push_back(high);
            return add(node);
        }
        if (atWord("IN")) {
            next();
            node.kind = Node::In;
            if (!atSymbol("("))
                return fail("( expected");
            next();
            for (;;) {
                const int element = parseOperand();
                if (element < 0)
                    return -1;
                node.children.push_back(element);
                if (atSymbol(",")) {
                    next();
                    continue;
                }
                if (!atSymbol(")"))
                    return fail(") expected");
                next();
                break;
            }
            return add(node);
        }
        return left;
    }

    int parseOperand()
    {
        const Token& token = peek();
        if (token.kind == Token::Symbol && token.text == "(") {
            if (++m_depth > MAX_DEPTH)
                return fail("parentheses nested too deeply");
            next();
            const int inner = parseOr();
            if (inner < 0)
                return -1;
            if (!atSymbol(")"))
                return fail(") expected");
            next();
            --m_depth;
            return inner;
        }
        Node node;
        if (token.kind == Token::Symbol && token.text == "-") {
            next();
            if (peek().kind != Token::Number)
                return fail("number expected");
            node.literal.type = Value::Number;
            node.literal.number = -std::strtod(next().text.c_str(), nullptr);
            return add(node);
        }
        if (token.kind == Token::Number) {
            node.literal.type = Value::Number;
            node.literal.number = std::strtod(next().text.c_str(), nullptr);
            return add(node);
        }
        if (token.kind == Token::Text) {
            node.literal.type = Value::Text;
            node.literal.text = next().text;
            return add(node);
        }
        if (token.kind == Token::Word && sameWord(token.text, "NULL")) {
            next();
            return add(node);
        }
        if (token.kind == Token::Word || token.kind == Token::QuotedName)
            return columnNode(next());
        return fail(token.kind == Token::End ? "value expected" : "unexpected '" + token.text + "'");
    }

    int columnNode(const Token& token)
    {
        const int key = m_schema.GetFieldIndex(token.text.c_str());
        const Field* field = key >= 0 ? m_schema.GetField(static_cast<uint64_t>(key)) : nullptr;
        if (!field) {
            --m_at;
            return fail("unknown column " + token.text);
        }
        Node node;
        if (std::strcmp(field->Name(), m_schema.GetFIDColumn()) == 0) {
            node.kind = Node::FidColumn;
            return add(node);
        }
        if (field->Datatype() == DataType_Geometry) {
            --m_at;
            return fail("the geometry column " + token.text + " has no value to compare");
        }
        node.kind = Node::Column;
        node.column = key - 1;
        node.type = field->Datatype();
        return add(node);
    }

    // Bounds the recursion of nested parentheses.
    static constexpr int MAX_DEPTH = 200;

    const std::vector<Token>& m_tokens;
    const FeatureSchema& m_schema;
    std::vector<Node>& m_nodes;
    size_t m_at = 0;
    int m_depth = 0;
    std::string m_error;
};

ShpAttributeFilter::ShpAttributeFilter() : m_root(-1) {}

ShpAttributeFilter::~ShpAttributeFilter() = default;

bool ShpAttributeFilter::parse(const std::string& condition, const FeatureSchema& schema, std::string& error)
{
    m_nodes.clear();
    m_root = -1;
    std::vector<Token> tokens;
    if (!tokenize(condition, tokens, error))
        return false;
    Parser parser(tokens, schema, m_nodes);
    m_root = parser.parse(error);
    return m_root >= 0;
}

bool ShpAttributeFilter::matches(DBFHandle dbf, int fid, const ShapeTextCodec* codec) const
{
    if (m_root < 0)
        return false;
    const Value result = evaluate(m_root, dbf, fid, codec);
    return result.type == Value::Number && result.number != 0.0;
}

ShpAttributeFilter::Value ShpAttributeFilter::columnValue(const Node& node, DBFHandle dbf, int fid,
                                                          const ShapeTextCodec* codec) const
{
    Value value;
    if (!dbf || node.column < 0 || node.column >= DBFGetFieldCount(dbf))
        return value;
    switch (node.type) {
    case DataType_Decimal:
    case DataType_Double:
    case DataType_Single:
        value.type = Value::Number;
        value.affinity = Value::NumericAffinity;
        value.number = DBFReadDoubleAttribute(dbf, fid, node.column);
        break;
    case DataType_Int16:
    case DataType_Int32:
    case DataType_Int64:
    case DataType_UInt16:
    case DataType_UInt32:
    case DataType_UInt64:
        value.type = Value::Number;
        value.affinity = Value::NumericAffinity;
        value.number = std::trunc(DBFReadDoubleAttribute(dbf, fid, node.column));
        break;
    default: {
        value.type = Value::Text;
        value.affinity = Value::TextAffinity;
        const char* text = DBFReadStringAttribute(dbf, fid, node.column);
        value.text = text ? text : "";
        std::string decoded;
        if (codec && codec->isForeign() && codec->decode(value.text.c_str(), decoded))
            value.text = decoded;
        break;
    }
    }
    return value;
}

ShpAttributeFilter::Value ShpAttributeFilter::evaluate(int index, DBFHandle dbf, int fid,
                                                       const ShapeTextCodec* codec) const
{
    const Node& node = m_nodes[static_cast<size_t>(index)];
    auto child = [&](size_t i) { return evaluate(node.children[i], dbf, fid, codec); };
    // 1, 0 or unknown (Null).
    auto truthOf = [](const Value& value) -> int {
        if (value.type == Value::Null)
            return -1;
        if (value.type == Value::Number)
            return value.number != 0.0 ? 1 : 0;
        return std::strtod(value.text.c_str(), nullptr) != 0.0 ? 1 : 0;
    };
    auto fromTruth = [](int truth) { return truth < 0 ? Value::null() : Value::truth(truth == 1); };
    auto negate = [](int truth) { return truth < 0 ? -1 : 1 - truth; };
    // SQLite's comparison: affinities first, then NULL < numbers < texts.
    auto compare = [](Value a, Value b, int& order) -> bool {
        auto toNumber = [](Value& v) {
            double number = 0.0;
            if (v.type == Value::Text && readsAsNumber(v.text, number)) {
                v.type = Value::Number;
                v.number = number;
            }
        };
        auto toTextValue = [](Value& v) {
            if (v.type == Value::Number) {
                v.type = Value::Text;
                v.text = toText(v.number);
            }
        };
        if (a.affinity == Value::NumericAffinity && b.affinity != Value::NumericAffinity)
            toNumber(b);
        else if (b.affinity == Value::NumericAffinity && a.affinity != Value::NumericAffinity)
            toNumber(a);
        else if (a.affinity == Value::TextAffinity && b.affinity == Value::NoAffinity)
            toTextValue(b);
        else if (b.affinity == Value::TextAffinity && a.affinity == Value::NoAffinity)
            toTextValue(a);
        if (a.type == Value::Null || b.type == Value::Null)
            return false;
        if (a.type != b.type)
            order = a.type < b.type ? -1 : 1;
        else if (a.type == Value::Number)
            order = a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
        else
            order = a.text.compare(b.text) < 0 ? -1 : a.text == b.text ? 0 : 1;
        return true;
    };

    switch (node.kind) {
    case Node::Literal:
        return node.literal;
    case Node::Column:
        return columnValue(node, dbf, fid, codec);
    case Node::FidColumn: {
        Value value;
        value.type = Value::Number;
        value.affinity = Value::NumericAffinity;
        value.number = fid;
        return value;
    }
    case Node::Not:
        return fromTruth(negate(truthOf(child(0))));
    case Node::And:
    case Node::Or: {
        // Three-valued: a deciding operand (false for AND, true for OR)
        // settles it, else any unknown operand makes it unknown.
        const int decisive = node.kind == Node::And ? 0 : 1;
        bool unknown = false;
        for (size_t i = 0; i < node.children.size(); ++i) {
            const int truth = truthOf(child(i));
            if (truth == decisive)
                return Value::truth(decisive == 1);
            unknown = unknown || truth < 0;
        }
        return fromTruth(unknown ? -1 : 1 - decisive);
    }
    case Node::Compare: {
        int order = 0;
        if (!compare(child(0), child(1), order))
            return Value::null();
        switch (node.op) {
        case Node::Equal:
            return Value::truth(order == 0);
        case Node::NotEqual:
            return Value::truth(order != 0);
        case Node::Less:
            return Value::truth(order < 0);
        case Node::LessEqual:
            return Value::truth(order <= 0);
        case Node::Greater:
            return Value::truth(order > 0);
        case Node::GreaterEqual:
            return Value::truth(order >= 0);
        }
        return Value::null();
    }
    case Node::Like: {
        Value text = child(0);
        Value pattern = child(1);
        if (text.type == Value::Null || pattern.type == Value::Null)
            return Value::null();
        const std::string subject = text.type == Value::Number ? toText(text.number) : text.text;
        const std::string mask = pattern.type == Value::Number ? toText(pattern.number) : pattern.text;
        const int truth = likeMatch(subject, mask) ? 1 : 0;
        return fromTruth(node.negated ? negate(truth) : truth);
    }
    case Node::In: {
        const Value subject = child(0);
        if (subject.type == Value::Null)
            return Value::null();
        int truth = 0;
        for (size_t i = 1; i < node.children.size() && truth != 1; ++i) {
            int order = 0;
            if (!compare(subject, child(i), order))
                truth = -1;
            else if (order == 0)
                truth = 1;
        }
        return fromTruth(node.negated ? negate(truth) : truth);
    }
    case Node::Between: {
        const Value subject = child(0);
        int low = 0;
        int high = 0;
        const bool knownLow = compare(subject, child(1), low);
        const bool knownHigh = compare(subject, child(2), high);
        const int above = knownLow ? (low >= 0 ? 1 : 0) : -1;
        const int below = knownHigh ? (high <= 0 ? 1 : 0) : -1;
        const int truth = above == 0 || below == 0 ? 0 : above < 0 || below < 0 ? -1 : 1;
        return fromTruth(node.negated ? negate(truth) : truth);
    }
    case Node::IsNull: {
        const bool isNull = child(0).type == Value::Null;
        return Value::truth(node.negated ? !isNull : isNull);
    }
    }
    return Value::null();
}

}  // namespace StoreCore
}  // namespace Vel
