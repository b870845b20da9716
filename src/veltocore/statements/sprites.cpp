// The sprite statements: the sprite table, its modifiers, tags, metadata and parents,
// particles, behaviours and patterns, boundaries and mutations.
//
// Built: BOUNDARY CLEAR. Not built yet: every other handler reports that its statement is not
// available, as every statement without its engine behind it does; the issue that builds a
// statement replaces its handler.
#include "veltocore/statements/handlers.hpp"

namespace velto::core {

// The handlers are overloads chosen by the node type of the first parameter. The node is left
// unnamed because nothing reads it: the statement's operands are not evaluated here, so function
// calls inside them do not run. The statement itself is passed on for the report.
void execute(const ast::EnableSprite&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::DisableSprite&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::ReserveSprite&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

// Nothing here remembers an earlier report, so a program that runs this statement in a loop
// reaches report_not_available on each pass.
void execute(const ast::SetSprite&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::SetSpriteModifiers&, const ast::Statement& statement,
             Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::MoveSprite&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::HideSprite&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::ShowSprite&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::SpriteReset&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::EmitParticle&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::SetSpriteTag&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::SetSpriteMeta&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::SetSpriteParent&, const ast::Statement& statement,
             Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::SetSpriteBehavior&, const ast::Statement& statement,
             Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::SetSpritePattern&, const ast::Statement& statement,
             Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

// The definition's name and body are not read, and nothing is registered with the sprite world
// from here.
void execute(const ast::BehaviorDef&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::PatternDef&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::BoundaryAdd&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

// The operand is not evaluated and no call is made on the sprite world, in contrast to BOUNDARY
// CLEAR below.
void execute(const ast::BoundaryDelete&, const ast::Statement& statement,
             Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

// Here the statement parameter is the unnamed one, as there is nothing to report. The boundaries
// belong to the sprite world in the interpreter's shared data, so the clear is seen by everything
// that uses the same world, not just by this interpreter. There is no owner check and no message
// to the graphics bus.
void execute(const ast::BoundaryClear&, const ast::Statement&, Interpreter& interpreter) {
    interpreter.shared().sprites->clear_boundaries();
}

void execute(const ast::SetMutation&, const ast::Statement& statement, Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

void execute(const ast::SetMutationPoint&, const ast::Statement& statement,
             Interpreter& interpreter) {
    report_not_available(statement, interpreter);
}

}  // namespace velto::core
