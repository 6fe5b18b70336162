// TForm1's input and output lists with the names the gateway keeps for the
// channels (labels.ini, named by Videohub clients too).

#include "Unit1.h"

void TForm1::ShowLabelsInLists() {
    // Without names the lists stay the form's own ("1" … "32"), untouched.
    const ChannelLabels& labels = m_gateway.Labels();
    if (labels.Empty() && !m_listsNamed) return;
    const struct {
        Control list;
        const std::array<std::string, ChannelLabels::kChannels>* names;
    } lists[] = {{Control::ComboBox2, &labels.inputs}, {Control::ComboBox3, &labels.outputs}};
    for (const auto& l : lists) {
        std::vector<std::string> entries;
        for (int k = 0; k < ChannelLabels::kChannels; ++k)
            entries.push_back(ChannelEntry(k + 1, (*l.names)[k]));
        const int selected = m_view.SelectedIndex(l.list);
        m_view.FillList(l.list, entries);
        m_view.Select(l.list, selected);
    }
    m_listsNamed = !labels.Empty();
}
