try { /^(a+)+$/.test(new Array(33).join('a') + 'b'); } catch (e) { var x = 1; }
