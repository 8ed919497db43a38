new Array(1 << 30).join('');
