/*
 * Builds the default caption table as one flat array, Chinese and English in turn, and computes
 * where a pair's text sits in it. The order of the strings must match CaptionPair's numbers: a
 * pair inserted in the middle shifts the captions after it.
 */
#include "Captions.h"

CaptionTableType BuiltInCaptions() {
    return {
        "中文", "Chinese",
        "英文", "English",
        "断开", "Close",
        "连接", "Open",
        "串口选择", "Com select",
        "刷新", "Reflesh",
        "预案", "Scenes",
        "打开", "Open",
        "关闭", "Close",
        "文本大小", "Text size",
        "小", "Small",
        "中", "Middle",
        "切换", "Switch",
        "输入通道", "In",
        "调用", "Load",
        "保存", "Save",
        "字体速度", "Speed",
        "静止", "Still",
        "中速", "Middle",
        "切换所有", "Switch All",
        "输出通道", "Out",
        "背景颜色", "BG color",
        "文本设置", "Text",
        "发送", "Send",
        "启用LED功能", "LED Function Enabled",
        "LED 图像缩放", "Picture scaler",
        "LED 图像裁剪", "Picture cut",
        "X起始位置", "X pos",
        "Y起始位置", "Y Pos",
        "宽度", "Width",
        "高度", "Height",
        "确定", "OK",
        "串口被占用或者不存在此串口,请检查串口!", "COM open error,please check it!",
        "提示", "Warning",
        "  ", "  ",  // the titles, filled from the settings at start-up
    };
}

// Pair 5 gives entry 10 in Chinese and 11 in English. The pair is not range-checked; 0 to 34 fit
// the table.
int CaptionEntry(int pair, uint8_t languageIndex) {
    return 2 * pair + (languageIndex == 0 ? 0 : 1);
}
