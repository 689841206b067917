// Placeholder bodies while the real widgets are written.
#include "platform/widgets.h"

namespace platform {

struct Widget::Message {};

Widget::Widget(Container* parent) : parent_(parent) {}
Widget::~Widget() = default;
void Widget::pack(const PackOptions&) {}
void Widget::grid(const GridOptions&) {}
void Widget::forget() {}
bool Widget::is_managed() const noexcept { return managed_ != Managed::none; }
void Widget::set_width_chars(int) {}
void Widget::set_height_lines(int) {}
void Widget::set_width_px(int) {}
void Widget::set_height_px(int) {}
Size Widget::natural_size() { return {}; }
bool Widget::is_visible_on_screen() const { return false; }
void Widget::set_focus() {}
bool Widget::has_focus() const { return false; }
void Widget::set_enabled(bool) {}
int Widget::dpi() const { return 96; }
int Widget::scale(int px96) const { return px96; }
bool Widget::on_message(Message&) { return false; }
bool Widget::on_reflected(Message&) { return false; }
Size Widget::measure() { return {}; }
void Widget::placed(const Rect&) {}
void Widget::dpi_changed() {}
void Widget::invalidate_layout() {}
void Widget::attach(NativeWindow, bool) {}

Container::Container(Container* parent) : Widget(parent) {}
Container::~Container() = default;
Size Container::measure() { return {}; }
void Container::placed(const Rect&) {}
void Container::arrange(Size) {}

struct TopLevel::Icons {};
TopLevel::TopLevel(const std::string&, int, int) : Container(nullptr) {}
TopLevel::~TopLevel() = default;
std::string TopLevel::title() const { return {}; }
void TopLevel::set_title(const std::string&) {}
bool TopLevel::set_icon_file(const std::string&) { return false; }
void TopLevel::show() {}
void TopLevel::close() {}
bool TopLevel::on_message(Message&) { return false; }
void TopLevel::arrange(Size) {}

Frame::Frame(Container& parent) : Container(&parent) {}
void Frame::set_background(Color) {}
bool Frame::on_message(Message&) { return false; }

Notebook::Notebook(Container& parent) : Container(&parent) {}
void Notebook::add(Frame&, const std::string&) {}
int Notebook::count() const { return 0; }
std::string Notebook::caption(int) const { return {}; }
int Notebook::selected() const { return -1; }
void Notebook::select(int) {}
bool Notebook::on_message(Message&) { return false; }
bool Notebook::on_reflected(Message&) { return false; }
Size Notebook::measure() { return {}; }
void Notebook::arrange(Size) {}
void Notebook::sync_pages() {}

Label::Label(Container& parent, const std::string&) : Widget(&parent) {}
std::string Label::text() const { return {}; }
void Label::set_text(const std::string&) {}
void Label::set_align(Align) {}
void Label::set_text_color(Color) {}
void Label::set_background(Color) {}
void Label::set_font(FontSpec) {}
void Label::set_hand_cursor(bool) {}
bool Label::on_message(Message&) { return false; }
Size Label::measure() { return {}; }
void Label::dpi_changed() {}

Entry::Entry(Container& parent) : Widget(&parent) {}
std::string Entry::text() const { return {}; }
void Entry::set_text(const std::string&) {}
void Entry::set_masked(bool) {}
bool Entry::masked() const { return masked_; }
void Entry::set_text_color(Color) {}
Color Entry::text_color() const { return {}; }
void Entry::set_font(FontSpec) {}
bool Entry::on_reflected(Message&) { return false; }
Size Entry::measure() { return {}; }
void Entry::dpi_changed() {}

Combobox::Combobox(Container& parent) : Widget(&parent) {}
void Combobox::set_items(const std::vector<std::string>&) {}
std::vector<std::string> Combobox::items() const { return {}; }
std::string Combobox::text() const { return {}; }
void Combobox::set_text(const std::string&) {}
void Combobox::set_font(FontSpec) {}
bool Combobox::on_message(Message&) { return false; }
bool Combobox::on_reflected(Message&) { return false; }
Size Combobox::measure() { return {}; }
void Combobox::placed(const Rect&) {}
void Combobox::dpi_changed() {}

Button::Button(Container& parent, const std::string&) : Widget(&parent) {}
Button::Button(Container& parent, const std::string&, bool) : Widget(&parent) {}
std::string Button::text() const { return {}; }
void Button::set_text(const std::string&) {}
void Button::set_font(FontSpec) {}
void Button::click() {}
bool Button::on_reflected(Message&) { return false; }
Size Button::measure() { return {}; }
void Button::dpi_changed() {}

ToggleButton::ToggleButton(Container& parent, const std::string& caption) : Button(parent, caption, true) {}
void ToggleButton::set_pressed(bool) {}
bool ToggleButton::pressed() const { return false; }

Slider::Slider(Container& parent, double min, double max) : Widget(&parent), min_(min), max_(max), value_(min) {}
void Slider::set_range(double min, double max) { min_ = min; max_ = max; }
void Slider::set_position(double v) { value_ = v; }
bool Slider::on_reflected(Message&) { return false; }
Size Slider::measure() { return {}; }
int Slider::to_step(double) const { return 0; }

TextPanel::TextPanel(Container& parent) : Widget(&parent) {}
std::string TextPanel::text() const { return {}; }
void TextPanel::append(std::string_view) {}
void TextPanel::scroll_to_end() {}
void TextPanel::set_read_only(bool) {}
void TextPanel::set_font(FontSpec) {}
bool TextPanel::on_message(Message&) { return false; }
Size TextPanel::measure() { return {}; }
void TextPanel::dpi_changed() {}

Canvas::Canvas(Container& parent) : Container(&parent) {}
Canvas::~Canvas() = default;
void Canvas::set_content(Frame& f) { content_ = &f; }
Rect Canvas::content_bbox() const { return {}; }
void Canvas::set_scroll_region(const Rect& r) { region_ = r; }
void Canvas::refresh_scroll_region() {}
void Canvas::scroll_units(int) {}
void Canvas::scroll_pages(int) {}
void Canvas::yview_moveto(double) {}
std::pair<double, double> Canvas::yview() const { return {0.0, 1.0}; }
void Canvas::set_scrollbar(Scrollbar* b) { bar_ = b; }
void Canvas::set_background(Color) {}
bool Canvas::on_message(Message&) { return false; }
Size Canvas::measure() { return {}; }
void Canvas::arrange(Size) {}
void Canvas::set_top(int y) { top_ = y; }
void Canvas::update_scrollbar() {}

Scrollbar::Scrollbar(Container& parent) : Widget(&parent) {}
Scrollbar::~Scrollbar() = default;
void Scrollbar::attach(Canvas& c) { canvas_ = &c; }
bool Scrollbar::on_reflected(Message&) { return false; }
Size Scrollbar::measure() { return {}; }
void Scrollbar::show_view(int, int, int, int) {}

}  // namespace platform
