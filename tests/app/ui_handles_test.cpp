// The dialogs' control handles at compile time: each kind of control offers
// only the calls that fit it, so asking a radio cluster for its text or a
// static text for its value does not compile. These checks fail the build.
#include <concepts>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/ui.h"

namespace ui = platform::ui;

// What each handle offers.
static_assert(requires(const ui::InputLine h) {
  { h.Text() } -> std::same_as<std::string>;
  h.SetText(std::string());
});
static_assert(requires(const ui::RadioCluster h) {
  { h.Value(0) } -> std::same_as<int>;
  h.SetValue(1);
});
static_assert(requires(const ui::ListBox h) {
  { h.Focused() } -> std::same_as<int>;
  h.SetLines(std::vector<std::string>());
});
static_assert(requires(const ui::StaticText h) { h.SetText(std::string()); });
static_assert(requires(const ui::Button h) {
  { h.Cmd() } -> std::same_as<ui::Command>;
});

// And what the others do not.
template <class H>
concept HasText = requires(const H h) {
  h.Text();
};
template <class H>
concept HasSetText = requires(const H h) {
  h.SetText(std::string());
};
template <class H>
concept HasValue = requires(const H h) {
  h.Value(0);
};
template <class H>
concept HasFocused = requires(const H h) {
  h.Focused();
};
static_assert(HasText<ui::InputLine> && HasValue<ui::RadioCluster> && HasFocused<ui::ListBox>);
static_assert(!HasText<ui::RadioCluster> && !HasSetText<ui::RadioCluster> && !HasFocused<ui::RadioCluster>);
static_assert(!HasValue<ui::InputLine> && !HasFocused<ui::InputLine>);
static_assert(!HasText<ui::StaticText> && !HasValue<ui::StaticText>);
static_assert(!HasText<ui::ListBox> && !HasValue<ui::ListBox>);
static_assert(!HasSetText<ui::Button> && !HasSetText<ui::Label> && !HasText<ui::ViewControl>);

// A handle is no integer any more, nor made from one.
static_assert(!std::is_convertible_v<int, ui::InputLine>);
static_assert(!std::is_constructible_v<ui::RadioCluster, int>);
static_assert(!std::is_convertible_v<ui::ListBox, int>);
// Nor one kind of control for another.
static_assert(!std::is_convertible_v<ui::InputLine, ui::RadioCluster>);
static_assert(!std::is_convertible_v<ui::StaticText, ui::InputLine>);
// Any of them may be focused or labelled, as a Control.
static_assert(std::is_convertible_v<const ui::RadioCluster&, const ui::Control&>);
static_assert(std::is_convertible_v<const ui::ViewControl&, const ui::Control&>);
