/^(a+)+$/.test(new Array(33).join('a') + 'b');
