/*
 * Runs a compiled formula: a loop over the program's instructions works on a stack of slots, and
 * the value left on top becomes the result. The count and types of the input values are checked
 * once, before the loop; the ops then pick a slot's field by the type the program gives. Slots
 * borrow their texts, so the program, the inputs and the texts made on the way must stay in place
 * until the result is copied out. A failure ends the run at once and leaves `result` as it was.
 */
#include "payroll/formulamachine.h"

#include <memory>
#include <new>
#include <type_traits>

namespace payroll::detail {

namespace {

// A value on the machine's stack. Texts are not owned: they point into the
// inputs, the program's constants or the texts this run made.
struct Slot {
    Decimal number;
    // The type of every value is known from the program: one field of three.
    union {
        const QString* text;
        qint64 day; // a date as its Julian day
        bool logical;
    };

    // Keeps the address of v.text, so `v` must outlive the slot and every copy of it; a temporary
    // holding a text must not be pushed.
    explicit Slot(const FormulaValue& v)
        : number(v.number)
    {
        switch (v.type) {
        case ValueType::Text:
            text = &v.text;
            break;
        case ValueType::Date:
            day = v.date.toJulianDay();
            break;
        // Numbers come here too; their value is already in `number`.
        default:
            logical = v.logical;
            break;
        }
    }
};
// Popping a slot is forgetting it: the stack never runs a destructor.
static_assert(std::is_trivially_destructible_v<Slot>);

// `t` must be the type of both slots, as it selects the union field that is read. Texts are
// ordered by their UTF-16 units, not by locale, and false comes before true.
int compareSlots(const Slot& a, const Slot& b, ValueType t)
{
    switch (t) {
    case ValueType::Number:
        return a.number.compare(b.number);
    case ValueType::Text: {
        const int c = a.text->compare(*b.text);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case ValueType::Date:
        return a.day < b.day ? -1 : (a.day > b.day ? 1 : 0);
    case ValueType::Logical:
        return int(a.logical) - int(b.logical);
    }
    return 0;
}

// Texts go to textEquals() and not to compareSlots(), so a change to the order of texts does not
// change =, <> or InList, and the reverse.
bool equalSlots(const Slot& a, const Slot& b, ValueType t)
{
    return t == ValueType::Text ? textEquals(*a.text, *b.text) : compareSlots(a, b, t) == 0;
}

// The machine's stack. Its depth is known from the program, so an ordinary
// formula's stack is plain memory on the C++ stack: no allocation, and a
// slot is built only where it is pushed.
class SlotStack {
public:
    explicit SlotStack(qsizetype depth) { reserve(depth); }
    // Growing moves the slots to another block, so a reference from last() or [] must not be used
    // after a push.
    void push(const FormulaValue& v)
    {
        if (m_size == m_capacity)
            reserve(m_capacity * 2 + 8);
        new (&m_base[m_size++]) Slot(v);
    }
    Slot& last() { return m_base[m_size - 1]; }
    void removeLast() { --m_size; }
    qsizetype size() const { return m_size; }
    Slot& operator[](qsizetype i) { return m_base[i]; }
    // For shrinking only: slots above the old size would never have been built.
    void resize(qsizetype n) { m_size = n; }

private:
    // A program with a maxStack of up to 31 fits, as runFormula() asks for one slot more.
    static constexpr qsizetype kInline = 32;
    void reserve(qsizetype n)
    {
        if (n <= m_capacity)
            return;
        // The slots are copied before m_heap is replaced, because m_base may point into the old
        // block, which that assignment frees.
        std::unique_ptr<Storage[]> bigger(new Storage[size_t(n)]);
        Slot* base = reinterpret_cast<Slot*>(bigger.get());
        for (qsizetype i = 0; i < m_size; ++i)
            new (&base[i]) Slot(m_base[i]);
        m_heap = std::move(bigger);
        m_base = base;
        m_capacity = n;
    }
    struct Storage {
        alignas(Slot) unsigned char bytes[sizeof(Slot)];
    };
    Storage m_inline[kInline];
    // Points into the object itself while the inline slots are in use, so a SlotStack must not be
    // moved.
    Slot* m_base = std::launder(reinterpret_cast<Slot*>(m_inline));
    qsizetype m_capacity = kInline;
    qsizetype m_size = 0;
    std::unique_ptr<Storage[]> m_heap;
};

} // namespace

bool runFormula(const FormulaProgram& p, const FormulaValue* const* values, qsizetype count, FormulaValue* result,
    FormulaError* error)
{
    // `error` may be null; the run then reports its failure by the returned false alone.
    auto failed = [&](FormulaFailure f, const QString& text) {
        if (error)
            *error = makeError(f, text);
        return false;
    };
    if (p.error)
        return failed(p.error.failure, p.error.text);
    if (count != p.references.size())
        return failed(FormulaFailure::BadValue, QStringLiteral("公式所用名称的值不全"));
    // The ops rely on this check: a value of another type would be read through the wrong field of
    // the slot's union.
    for (qsizetype i = 0; i < count; ++i) {
        if (values[i]->type != p.referenceTypes[i])
            return failed(FormulaFailure::BadValue,
                QStringLiteral("“%1”的值不是%2").arg(p.referenceNames[i], typeWord(p.referenceTypes[i])));
    }

    SlotStack stack(p.maxStack + 1);
    // The texts made by this run; reserved for every op that makes one, so
    // that the pointers into it stay valid.
    std::unique_ptr<QString[]> made;
    int madeCount = 0;
    auto make = [&](QString text) -> const QString* {
        // Allocated at the first text, so a run that makes none pays nothing. The array cannot
        // grow while slots point into it, so p.textOps must be at least the number of texts one
        // run can make.
        if (!made)
            made.reset(new QString[p.textOps]);
        made[madeCount] = std::move(text);
        return &made[madeCount++];
    };
    auto overflow = [&] { return failed(FormulaFailure::Overflow, QStringLiteral("数值溢出")); };
    auto tooLong = [&] {
        return failed(FormulaFailure::TextTooLong, QStringLiteral("字符串超过 %1 个字符").arg(kMaxTextLength));
    };

    const Instr* code = p.code.constData();
    const FormulaValue* constants = p.constants.constData();
    const qsizetype end = p.code.size();
    // The right operand of an op: fused into it, or on top of the stack.
    auto right = [&](const Instr& in) -> const FormulaValue* {
        // 1 takes the operand from the constants and 2 from the input values, both at arg2; null
        // means it is on the stack.
        return in.fused == 1 ? &constants[in.arg2] : in.fused == 2 ? values[in.arg2] : nullptr;
    };
    // Applies `op` to the left operand in place, the right one fused or popped.
    auto arithmetic = [&](const Instr& in, auto op) {
        // A fused operand leaves the stack's depth alone. Otherwise the left operand lies below
        // the right one: for 7 - 2 the lower slot becomes 5 and the 2 is popped.
        if (const FormulaValue* b = right(in))
            return op(stack.last().number, b->number);
        const qsizetype top = stack.size() - 1;
        const bool ok = op(stack[top - 1].number, stack[top].number);
        stack.removeLast();
        return ok;
    };
    for (qsizetype pc = 0; pc < end; ++pc) {
        const Instr& in = code[pc];
        switch (in.op) {
        case Op::PushConst:
            stack.push(constants[in.arg]);
            break;
        case Op::PushRef:
            stack.push(*values[in.arg]);
            break;
        case Op::Neg:
            stack.last().number = stack.last().number.negated();
            break;
        // One case per operation, so that each one's arithmetic is inlined on its own.
        case Op::Add:
            if (!arithmetic(in, [](Decimal& a, const Decimal& b) { return a.addAssign(b); }))
                return overflow();
            break;
        case Op::Sub:
            if (!arithmetic(in, [](Decimal& a, const Decimal& b) { return a.subAssign(b); }))
                return overflow();
            break;
        case Op::Mul:
            if (!arithmetic(in, [](Decimal& a, const Decimal& b) { return a.mulAssign(b); }))
                return overflow();
            break;
        case Op::Div: {
            // Tested before the division because divAssign() returns false for a zero divisor and
            // for an overflow alike, and the two have messages of their own. The divisor is only
            // looked at here; arithmetic() pops it.
            const FormulaValue* b = right(in);
            if ((b ? b->number : stack.last().number).isZero())
                return failed(FormulaFailure::DivisionByZero, QStringLiteral("除数为零"));
            if (!arithmetic(in, [](Decimal& a, const Decimal& d) { return a.divAssign(d); }))
                return overflow();
            break;
        }
        case Op::Concat: {
            // The right text is on top. Its pointer stays good after the pop, since the text
            // itself lives outside the stack.
            const QString* b = stack.last().text;
            stack.removeLast();
            const QString* a = stack.last().text;
            // Checked on the sizes, before the joined text is built; exactly kMaxTextLength
            // characters still pass.
            if (a->size() + b->size() > kMaxTextLength)
                return tooLong();
            stack.last().text = make(*a + *b);
            break;
        }
        case Op::Compare: {
            // `arg` packs the operands' type above the low four bits and the comparison in them.
            const ValueType t = ValueType(in.arg >> 4);
            const int cmp = in.arg & 15;
            const FormulaValue* fused = right(in);
            const Slot b = fused ? Slot(*fused) : stack.last();
            if (!fused)
                stack.removeLast();
            Slot& a = stack.last();
            bool r;
            if (cmp == CmpEq || cmp == CmpNe) {
                // One test serves both: for <> on unequal values it is false == false, which is
                // true.
                r = equalSlots(a, b, t) == (cmp == CmpEq);
            } else {
                const int c = compareSlots(a, b, t);
                r = cmp == CmpLt ? c < 0 : cmp == CmpGt ? c > 0 : cmp == CmpLe ? c <= 0 : c >= 0;
            }
            // Written last, because `logical` shares its storage with the text pointer or day just
            // compared.
            a.logical = r;
            break;
        }
        // Short circuit: a false value stays as the result and the ops up to the target are
        // skipped, so a division by zero among them cannot fail the run. A true value is dropped
        // to make room for what follows. The target is arg; the loop's own ++pc makes up for the 1
        // taken off, here and in the other jumps.
        case Op::JumpIfFalseOrPop:
            if (!stack.last().logical)
                pc = in.arg - 1;
            else
                stack.removeLast();
            break;
        // The mirror case: a true value stays as the result, a false one is dropped.
        case Op::JumpIfTrueOrPop:
            if (stack.last().logical)
                pc = in.arg - 1;
            else
                stack.removeLast();
            break;
        // The condition is popped on both ways, so the code at either end starts from the same
        // depth.
        case Op::JumpIfFalsePop: {
            const bool c = stack.last().logical;
            stack.removeLast();
            if (!c)
                pc = in.arg - 1;
            break;
        }
        case Op::Jump:
            pc = in.arg - 1;
            break;
        case Op::InList: {
            // The low byte counts the candidates, so there are at most 255; the type sits above
            // it. The value looked for lies below them: with 3 candidates and 5 slots it is slot
            // 1, slots 2 to 4 are compared until one matches, and slot 1 takes the answer.
            const int n = in.arg & 0xff;
            const ValueType t = ValueType(in.arg >> 8);
            const qsizetype first = stack.size() - n - 1;
            bool r = false;
            for (qsizetype k = first + 1; k < stack.size() && !r; ++k)
                r = equalSlots(stack[first], stack[k], t);
            stack.resize(first + 1);
            stack.last().logical = r;
            break;
        }
        case Op::Between: {
            const ValueType t = ValueType(in.arg);
            const qsizetype first = stack.size() - 3;
            // The value lies below its lower and upper bound, and both bounds count as inside: 5
            // is between 5 and 9. With the bounds the wrong way round, as 9 and 5, the answer is
            // false.
            const bool r = compareSlots(stack[first], stack[first + 1], t) >= 0
                && compareSlots(stack[first], stack[first + 2], t) <= 0;
            stack.resize(first + 1);
            stack.last().logical = r;
            break;
        }
        case Op::Mod: {
            // Copied, as the divisor's slot is given up before it is used. Testing for zero first
            // leaves overflow as the meaning of an empty result from mod().
            const Decimal b = stack.last().number;
            stack.removeLast();
            if (b.isZero())
                return failed(FormulaFailure::DivisionByZero, QStringLiteral("函数 mod 的除数为零"));
            const std::optional<Decimal> r = Decimal::mod(stack.last().number, b);
            if (!r)
                return overflow();
            stack.last().number = *r;
            break;
        }
        case Op::Int:
            // Cuts toward zero and does not round down: -2.5 becomes -2.
            stack.last().number = stack.last().number.truncated();
            break;
        case Op::Day:
        case Op::Month:
        case Op::Year: {
            // The day is read from the union and the answer goes to `number`, a separate field, so
            // the slot changes its type in place.
            const QDate d = QDate::fromJulianDay(stack.last().day);
            stack.last().number = Decimal::fromInt(in.op == Op::Day ? d.day()
                    : in.op == Op::Month                            ? d.month()
                                                                    : d.year());
            break;
        }
        case Op::Str:
            stack.last().text = make(stack.last().number.toString());
            break;
        case Op::Val: {
            // The reference is to the text outside the slot, so it still serves the error message,
            // which quotes at most 40 characters.
            const QString& t = *stack.last().text;
            const std::optional<Decimal> d = Decimal::parse(t);
            if (!d)
                return failed(
                    FormulaFailure::NotANumber, QStringLiteral("函数 val 的参数“%1”不是数字").arg(t.left(40)));
            stack.last().number = *d;
            break;
        }
        case Op::Abs:
            stack.last().number = stack.last().number.abs();
            break;
        case Op::Lower:
        case Op::Upper: {
            // Changing case can lengthen a text (ß becomes SS).
            QString t = in.op == Op::Lower ? stack.last().text->toLower() : stack.last().text->toUpper();
            if (t.size() > kMaxTextLength)
                return tooLong();
            stack.last().text = make(std::move(t));
            break;
        }
        case Op::Allt:
            // A slot can only point to a text, so even a trimmed one needs an owner in `made`.
            stack.last().text = make(trimBlanks(*stack.last().text));
            break;
        case Op::Sqr: {
            // A negative number is turned away first, so that an empty result from sqrt() can be
            // reported as an overflow.
            const Decimal a = stack.last().number;
            if (a.isNegative())
                return failed(FormulaFailure::NegativeRoot, QStringLiteral("函数 sqr 的参数是负数"));
            const std::optional<Decimal> r = Decimal::sqrt(a);
            if (!r)
                return overflow();
            stack.last().number = *r;
            break;
        }
        }
    }
    // The result is filled in place, each field as a fresh value of its type
    // has it: building a value and moving it over costs more than a short run.
    Slot& top = stack.last();
    // The program must have left a value on the stack, as `top` is read without a test of the
    // depth.
    result->type = p.type;
    result->logical = p.type == ValueType::Logical && top.logical;
    result->number = p.type == ValueType::Number ? top.number : Decimal();
    result->date = p.type == ValueType::Date ? QDate::fromJulianDay(top.day) : QDate();
    // A real copy of the string: top.text may point into `made`, which is gone once this function
    // returns.
    if (p.type == ValueType::Text)
        result->text = *top.text;
    else
        result->text.clear();
    return true;
}

} // namespace payroll::detail
